#include "engine/core/json_error.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// Length of the well-formed UTF-8 character at the start of `s`, 0 when it is not one.
size_t Utf8Length(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F)) return 0;  // overlong, surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) > 0x8F)) return 0;  // overlong, beyond U+10FFFF
    return 4;
  }
  return 0;
}

// Follows a parse through the document, building nothing, so that an error can name the field
// it was reading. Only a parse that has failed is run again through it: the parser's own callback
// form rescans a container each time a value in it closes, which is quadratic in the file's size.
class PathTracker final : public nlohmann::json::json_sax_t {
 public:
  bool null() override { return Next(); }
  bool boolean(bool) override { return Next(); }
  bool number_integer(number_integer_t) override { return Next(); }
  bool number_unsigned(number_unsigned_t) override { return Next(); }
  bool number_float(number_float_t, const string_t&) override { return Next(); }
  bool string(string_t&) override { return Next(); }
  bool binary(binary_t&) override { return Next(); }
  bool start_object(std::size_t) override {
    frames_.push_back({false, 0, {}});
    return true;
  }
  bool key(string_t& key) override {
    frames_.back().key = key;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    frames_.push_back({true, 0, {}});
    return true;
  }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    failedAt_ = position;
    return false;
  }

  // How many bytes the parser had read when it failed.
  size_t failedAt() const { return failedAt_; }

  std::string Path() const {
    std::string path;
    for (const Frame& f : frames_) {
      if (f.array)
        path += "[" + std::to_string(f.index) + "]";
      else if (!f.key.empty())
        path += (path.empty() ? "" : ".") + EscapeBytes(f.key);
    }
    return path;
  }

 private:
  struct Frame {
    bool array;
    size_t index;
    std::string key;
  };
  bool Next() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return Next();
  }
  std::vector<Frame> frames_;
  size_t failedAt_ = 0;
};

}  // namespace

std::string EscapeBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
    } else if (size_t n = c >= 0x80 ? Utf8Length(bytes.substr(i)) : 0; n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
  }
  return out;
}

std::string LineAndColumn(std::string_view text, size_t bytes) {
  const std::string_view read = text.substr(0, bytes);
  const size_t lineStart = read.rfind('\n');
  const size_t line = size_t(std::count(read.begin(), read.end(), '\n')) + 1;
  return "line " + std::to_string(line) + ", column " +
         std::to_string(lineStart == std::string_view::npos ? read.size() : read.size() - lineStart - 1);
}

std::string JsonErrorText(const nlohmann::json::exception& error, JsonQuote quote) {
  std::string_view text = error.what();
  if (text.starts_with("[json.exception.")) {
    size_t tag = text.find("] ");
    if (tag != std::string_view::npos) text.remove_prefix(tag + 2);
  }
  if (quote == JsonQuote::Escaped) return EscapeBytes(text);
  if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&error)) {
    size_t at = text.find("at line ");
    if (at != std::string_view::npos) return "parse error " + std::string(text.substr(at, text.find(':', at) - at));
    return "parse error at byte " + std::to_string(parse->byte);
  }
  if (error.id == 406) return "a number is out of range";
  return "not valid JSON";
}

nlohmann::json ParseJson(std::string_view text, JsonQuote quote) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    PathTracker tracker;
    nlohmann::json::sax_parse(text, &tracker);
    // A file that holds secrets may hold one as a key name: its errors name no field, and say
    // where the parser stopped instead.
    if (quote == JsonQuote::PositionOnly) {
      std::string reason = JsonErrorText(e, quote);
      if (!dynamic_cast<const nlohmann::json::parse_error*>(&e))
        reason += " at " + LineAndColumn(text, tracker.failedAt());
      throw JsonError(reason);
    }
    std::string path = tracker.Path();
    throw JsonError((path.empty() ? "" : path + ": ") + JsonErrorText(e, quote));
  }
}

}  // namespace engine
