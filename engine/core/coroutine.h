// The coroutine library types, from <coroutine> where the standard library has it and from
// <experimental/coroutine> where it does not yet (libc++ 14, the browser build's), which clang
// 14 accepts for C++20 coroutines all the same.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::coro
#endif
