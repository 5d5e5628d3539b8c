/*
 * Turns the arguments into either filled Options or one line of error text, and leaves printing
 * and exiting to the caller. AddOptions ties each option to a field of a single Options object,
 * and the callbacks refuse a bad value by throwing a CLI11 error, which ParseCommandLine catches
 * and stores as result.error. Rules that depend on several arguments are checked after parsing, so
 * the order on the command line does not matter to them. The options reach the result only when
 * every check has passed.
 */
#include "app/headless/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "services/date_time.h"

namespace hushwing::app {

namespace {

// The value after an option; another option in its place means the value is missing.
const std::string& Value(const std::string& name, const std::string& value) {
  // CLI11 hands over whatever follows an option that needs a value, so "--log-file --headless"
  // would otherwise log to a file called "--headless". A single dash passes, which lets "-5" reach
  // the number check and its more exact message.
  if (value.starts_with("--")) throw CLI::ValidationError(name + " needs a value");
  return value;
}

// A number option: the whole value must parse as T and pass `inRange`, or the run is refused
// with "NAME wants WANTS, not 'VALUE'".
template <typename T, typename InRange, typename Keep>
void AddNumber(CLI::App& cli, const std::string& name, const std::string& wants, InRange inRange, Keep keep,
               const std::string& help) {
  // Read as text so that the refusal can quote what was typed. The callback runs during parsing,
  // after this function has returned, so it captures copies. Of a repeated option the last one
  // counts: "--fps 30 --fps 60" gives 60.
  cli.add_option_function<std::string>(
         name,
         [=](const std::string& text) {
           const std::string& v = Value(name, text);
           T n{};
           auto r = std::from_chars(v.data(), v.data() + v.size(), n);
           // The parse must end at the end of the text: "60x" yields 60 but stops at the x and is
           // refused. A value too large for T fails through the error code.
           if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !inRange(n))
             throw CLI::ValidationError(name + " wants " + wants + ", not '" + v + "'");
           keep(n);
         },
         help)
      ->type_name("N")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// "2025-01-31T09:00:00", exactly, as a real calendar date and time of day.
std::optional<int64_t> ParseUtcTime(const std::string& v) {
  // The length is tested first, which keeps the fixed positions that follow within the text.
  if (v.size() != 19 || v[4] != '-' || v[7] != '-' || v[10] != 'T' || v[13] != ':' || v[16] != ':') return {};
  auto digits = [&v](size_t at, size_t count, int& out) {
    // from_chars alone would take a minus sign or stop early at a stray character, so "-025" could
    // pass for a year; each place must hold a digit.
    if (!std::all_of(v.begin() + long(at), v.begin() + long(at + count), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    std::from_chars(v.data() + at, v.data() + at + count, out);
    return true;
  };
  Vantor::CivilTime c;
  if (!digits(0, 4, c.year) || !digits(5, 2, c.month) || !digits(8, 2, c.day) || !digits(11, 2, c.hour) ||
      !digits(14, 2, c.minute) || !digits(17, 2, c.second))
    return {};
  if (c.year < 1 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour > 23 || c.minute > 59 ||
      c.second > 59)
    return {};
  // Converting to ticks and back finds days the month does not have, with no table of month
  // lengths here. The range checks above come first, so only plausible fields are converted.
  const int64_t ticks = Vantor::FromCivil(c);
  const Vantor::CivilTime back = Vantor::ToCivil(ticks);
  if (back.year != c.year || back.month != c.month || back.day != c.day) return {};  // 31 April, 29 February 2025
  return ticks;
}

// The target is captured by reference and written during parsing, so it must outlive the
// CLI::App's parse; the callers pass fields of the Options being filled.
void AddText(CLI::App& cli, const std::string& name, std::string& out, const std::string& help) {
  cli.add_option_function<std::string>(
         name,
         [name, &out](const std::string& v) {
           // Left out, an option takes its default; given empty, it is a mistake, not the default.
           if (v.empty()) throw CLI::ValidationError(name + " needs a value, not an empty text");
           out = Value(name, v);
         },
         help)
      ->type_name("PATH")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddOptions(CLI::App& cli, Options& o) {
  cli.add_flag("--headless", o.headless, "run without a window on the virtual clock until the game quits");
  AddNumber<long>(
      cli, "--frames", "a whole number of frames", [](long n) { return n >= 0; }, [&o](long n) { o.frames = n; },
      "stop after N frames");
  // The range also refuses the special values that from_chars accepts: "nan" fails the first
  // comparison and "inf" the second.
  AddNumber<double>(
      cli, "--seconds", "a number of seconds", [](double s) { return s >= 0 && s <= 1e7; },
      [&o](double s) { o.seconds = s; }, "stop after N seconds of game time");
  cli.add_option_function<std::string>(
         "--scene",
         [&o](const std::string& text) {
           const std::string& v = Value("--scene", text);
           int n = 0;
           auto r = std::from_chars(v.data(), v.data() + v.size(), n);
           // A whole number is a build index, so "3" selects scene 3. "3.json" also begins with a
           // number, but the parse stops at the dot and it is taken as a path. "-1" is neither and
           // is refused.
           if (r.ec == std::errc() && r.ptr == v.data() + v.size() && n >= 0) {
             o.scene = n;
             o.scenePath.clear();
           } else if (v.ends_with(".json") && !v.starts_with("-")) {
             o.scenePath = v;
           } else {
             throw CLI::ValidationError("--scene wants a build index or a scene path, not '" + v + "'");
           }
         },
         "start at build index N, or in the scene file PATH (relative to the content folder); default: the script's "
         "start scene, else 0")
      ->type_name("N|PATH")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddText(cli, "--data-dir", o.dataDir, "saves and preferences (default $XDG_DATA_HOME/hushwing)");
  AddText(cli, "--content", o.contentDir, "content folder (default: the one installed beside the game)");
  AddText(cli, "--log-file", o.logFile, "also write the log to PATH");
  // No range test is needed: parsing as unsigned already refuses a minus sign and values that do
  // not fit.
  AddNumber<unsigned>(
      cli, "--seed", "a non-negative whole number", [](unsigned) { return true; }, [&o](unsigned n) { o.seed = n; },
      "random seed (default 1)");
  AddNumber<int>(
      cli, "--fps", "a whole number from 1 to 1000", [](int n) { return n >= 1 && n <= 1000; },
      [&o](int n) { o.fps = n; }, "virtual frames per second in headless and --virtual-clock runs (default 60)");
  cli.add_flag("--virtual-clock", o.virtualClock,
               "in a window: run on the virtual clock, one 1/fps step a frame as fast as frames draw, so a "
               "script's screenshot is the same every time");
  cli.add_option_function<std::string>(
         "--start-time",
         [&o](const std::string& text) {
           const std::string& v = Value("--start-time", text);
           o.startTime = ParseUtcTime(v);
           if (!o.startTime)
             throw CLI::ValidationError("--start-time wants a UTC date and time such as 2025-01-31T09:00:00, not '" +
                                        v + "'");
         },
         "the calendar's UTC date and time at start-up, such as 2025-01-31T09:00:00; it then runs with the run's "
         "own clock, so a seeded headless run repeats its dates (default: the wall clock)")
      ->type_name("TIME")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddText(cli, "--profile", o.profile, "device profile for the simulated SDKs");
  AddText(cli, "--events-out", o.eventsOut, "write every analytics event as a JSON line");
  AddText(cli, "--script", o.script, "replay a timeline of stick values and button presses");
  cli.add_option_function<std::string>(
         "--report",
         [&o](const std::string& text) {
           const std::string& v = Value("--report", text);
           if (v != "budgets" && v != "economy")
             throw CLI::ValidationError("--report wants budgets or economy, not '" + v + "'");
           o.report = v;
         },
         "headless: at the end of the run print the scene visits against the budgets (failing the run when one "
         "is over) or the coins earned per minute of play by source")
      ->type_name("budgets|economy")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddText(cli, "--screenshot", o.screenshot,
          "in a window: save the last frame as a PNG when --frames or --seconds ends the run or the game "
          "quits, and whenever F12 is pressed");
  cli.add_option_function<std::string>(
         "--window",
         [&o](const std::string& text) {
           const std::string& v = Value("--window", text);
           if (!ParseWindowSize(v, o.windowWidth, o.windowHeight))
             throw CLI::ValidationError(
                 "--window wants WIDTHxHEIGHT in pixels, each from 160 to 8192 (for example "
                 "450x800), not '" +
                 v + "'");
         },
         "in a window: its size in pixels (default a portrait phone, 9:16; the canvas scales from 720x1280)")
      ->type_name("WxH")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  cli.add_option("--check", o.checkDir, "validate every file of the content folder (DIR, default the content) and exit")
      ->type_name("[DIR]")
      ->expected(0, 1);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  CLI::App cli("Plays in a window when given no options.", "hushwing");
  cli.allow_extras();  // refused below, with the first one named
  AddOptions(cli, o);
  CommandLine result;
  // Taken before parsing, so the help text is in the result whichever way this function returns. A
  // request for help returns with no error set.
  result.help = cli.help();
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 reads from the back
    cli.parse(reversed);
  } catch (const CLI::CallForHelp&) { return result; } catch (const CLI::ArgumentMismatch& e) {
    // The only mismatch left is a value missing at the end: "NAME: 1 required N missing".
    std::string what = e.what();
    // Keeps the part before the colon, the option's name: "--frames: 1 required N missing" becomes
    // "--frames needs a value". This handler must precede the one for ParseError, the base class,
    // which would otherwise catch it with the raw text.
    result.error = what.substr(0, what.find(':')) + " needs a value";
    return result;
  } catch (const CLI::ParseError& e) {
    result.error = e.what();
    return result;
  }
  if (!cli.remaining().empty()) {
    result.error = "unknown argument '" + cli.remaining().front() + "'";
    return result;
  }
  // What only a window does is refused headless rather than ignored.
  for (const char* windowOnly : {"--screenshot", "--window"})
    if (o.headless && cli.count(windowOnly) > 0) {
      result.error = std::string(windowOnly) + " needs a window; it cannot apply with --headless";
      return result;
    }
  // The folder after --check may be left out, so an empty checkDir does not show whether the
  // option was given; the count does.
  o.check = cli.count("--check") > 0;
  result.options = o;
  return result;
}

bool ParseWindowSize(std::string_view text, int& width, int& height) {
  auto number = [](std::string_view part, int& out) {
    const auto r = std::from_chars(part.data(), part.data() + part.size(), out);
    // The whole part must be a number within the limits, so in "450x800x2" the second part,
    // "800x2", is refused.
    return !part.empty() && r.ec == std::errc() && r.ptr == part.data() + part.size() && out >= 160 && out <= 8192;
  };
  const size_t x = text.find('x');
  // Parsed into locals first, so a refused text leaves the caller's width and height as they were,
  // even when the first half was valid.
  int w = 0, h = 0;
  if (x == std::string_view::npos || !number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace hushwing::app
