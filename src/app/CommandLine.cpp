/*
 * Turns the program's arguments into an Options value or a one-line error, touching no file and
 * printing nothing. parseCommandLine walks the words once from left to right and stops at the
 * first one it cannot take. Only a walk without an error goes on to conflicts, which judges the
 * options together, so their order on the line does not matter. usageText stands apart from the
 * parsing: it repeats limits and defaults that are set in parseSize and Options, and has to be
 * changed along with them.
 */
#include "app/CommandLine.h"

#include <charconv>

#include "drive/TerminalText.h"

namespace numora {

namespace {

// Takes the whole text or nothing: from_chars stops at the first character it cannot use, so "12x"
// converts to 12 but leaves end short of the text and is refused. An empty text, a leading space
// or '+', and a number too large for T fail as well. A minus sign is read for signed types only:
// "-5" gets as far as the range check of --frames, but fails here for the unsigned seed.
template <typename T>
bool parseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first 'x': "405x720" gives 405 and 720, while "405x720x2" leaves "720x2" for the
// height and fails. w and h may already be overwritten when this returns false, as with "32x720",
// where both are stored before the range is tested.
bool parseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    return parseNumber(text.substr(0, x), w) && parseNumber(text.substr(x + 1), h) && w >= 64 && h >= 64 &&
           w <= 8192 && h <= 8192;
}

// Options that cannot go together, or need another one.
std::string conflicts(const Options& o) {
    if (!o.replay.empty()) {
        // A recording carries its own seed, window and input.
        if (o.seed) return "--replay takes the seed from the recording; drop --seed";
        if (!o.script.empty() || o.autoplay || !o.record.empty())
            return "--replay plays the recorded input only; drop --script, --autoplay and --record";
    }
    if (!o.screenshot.empty() && !o.headless) return "--screenshot works only with --headless";
    if (o.autoplay && !o.script.empty()) return "--autoplay and --script both play the game; choose one";
    // games stays 0 unless --games was given, because the parser refuses anything below 1; so this
    // tests whether the option is there.
    if (o.games > 0 && !(o.autoplay && o.headless))
        return "--games N soaks the game: use it with --headless --autoplay";
    if (o.fastBot && !o.autoplay)
        return "--fast-bot sets the pace of --autoplay's bot: use it with --autoplay";
    // Empty means no conflict, which parseCommandLine can store directly as its own "no error".
    return {};
}

}  // namespace

// Each element of args is read as an option, so the program's own name must not be among them. The
// options count only when error is empty; after a failure they hold whatever was read before it.
// An option given twice keeps its last value.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Bound before `value` moves i on, so a message made after the value was taken still names
        // the option.
        const std::string& arg = args[i];
        // Takes the next word whatever it looks like: `--record --headless` records to a file
        // named --headless and leaves headless off. Moving i here keeps the loop from reading the
        // value as an option of its own.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                result.error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // A file or folder named by the empty string would be quietly ignored or mean "here".
        auto path = [&](std::string& out) {
            if (!value(out)) return false;
            if (out.empty()) {
                result.error = arg + " needs a non-empty " +
                               (arg == "--data-dir" || arg == "--assets-dir" ? "folder" : "file") + " name";
                return false;
            }
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--fast-bot") {
            o.fastBot = true;
        } else if (arg == "--record") {
            // The break leaves the argument loop, not just this branch; `path` has already set the
            // error.
            if (!path(o.record)) break;
        } else if (arg == "--replay") {
            if (!path(o.replay)) break;
        } else if (arg == "--games") {
            if (!value(v)) break;
            if (!parseNumber(v, o.games) || o.games < 1) {
                result.error = "--games wants a positive whole number, got '" + v + "'";
                break;
            }
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--verbose" || arg == "-v") {
            o.verbose = true;
        } else if (arg == "--data-dir") {
            if (!path(o.dataDir)) break;
        } else if (arg == "--assets-dir") {
            if (!path(o.assetsDir)) break;
        } else if (arg == "--screenshot") {
            if (!path(o.screenshot)) break;
        } else if (arg == "--script") {
            if (!path(o.script)) break;
        } else if (arg == "--bridge-log") {
            if (!path(o.bridgeLog)) break;
        } else if (arg == "--scores-url") {
            if (!value(o.scoresUrl)) break;
            if (o.scoresUrl.rfind("http://", 0) != 0 && o.scoresUrl.rfind("https://", 0) != 0) {
                result.error = "--scores-url wants an http:// or https:// address, got " + quotedForTerminal(o.scoresUrl);
                break;
            }
        } else if (arg == "--window") {
            if (!value(v)) break;
            if (!parseSize(v, o.windowWidth, o.windowHeight)) {
                result.error = "--window wants WIDTHxHEIGHT in pixels (64 to 8192), got '" + v + "'";
                break;
            }
        } else if (arg == "--frames") {
            if (!value(v)) break;
            if (!parseNumber(v, o.frames) || o.frames < 1) {
                result.error = "--frames wants a positive whole number, got '" + v + "'";
                break;
            }
            // frames already has a default, so its value cannot show whether the option was used:
            // `--frames 600` and no option at all look alike without this flag.
            o.framesGiven = true;
        } else if (arg == "--seed") {
            if (!value(v)) break;
            uint64_t seed = 0;
            if (!parseNumber(v, seed)) {
                result.error = "--seed wants a whole number, got '" + v + "'";
                break;
            }
            // Being optional, the seed tells `--seed 0` from no seed, and conflicts needs that to
            // refuse either kind of seed beside --replay.
            o.seed = seed;
        } else {
            result.error = "unknown option '" + arg + "'";
            break;
        }
    }
    // An earlier error is kept, since conflicts would be judging a half-read line. --help and
    // --version do not skip this check.
    if (result.error.empty()) result.error = conflicts(o);
    return result;
}

std::string usageText(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  --window WxH        window size in pixels, 64 to 8192 a side (default 405x720)\n"
           "  --data-dir DIR      folder for the saved game and settings (default: $XDG_DATA_HOME/numora/,\n"
           "                      else ~/.local/share/numora/)\n"
           "  --assets-dir DIR    look for images, font and sounds here first (the folder must exist)\n"
           "  --headless          run without a window or sound device\n"
           "  --frames N          run N frames (N >= 1), then exit (headless default 600;\n"
           "                      a window runs until closed)\n"
           "  --screenshot FILE   with --headless: save the last frame as a PNG\n"
           "  --script FILE       play a scripted input file (taps, waits, screenshots), then exit\n"
           "  --record FILE       record the run (seed, window, data files, every input event) to FILE\n"
           "  --replay FILE       play a recording back frame for frame and check it still matches;\n"
           "                      exits 3 when the game no longer does what was recorded (with\n"
           "                      --data-dir: a new or empty folder)\n"
           "  --autoplay          a bot plays: a demo in the window; with --headless, the soak driver\n"
           "  --fast-bot          with --autoplay in the window: the bot moves as fast as the game\n"
           "                      takes touches (a whole game in a minute or two), its touches shown\n"
           "  --games N           with --headless --autoplay: soak N games, check every board, print\n"
           "                      the rate, how often 11 was reached and the scores\n"
           "  --seed N            fixed random seed (replays the same boards)\n"
           "  --bridge-log FILE   append every message to the native side as a JSON line\n"
           "  --scores-url URL    the world leaderboard's server: new games are ranked (their seed is\n"
           "                      the server's, --seed is then ignored) and sent at their end\n"
           "  --verbose           print the debug log\n"
           "  --version           print the program's version\n"
           "  --help              show this text\n"
           "Exit status: 0 done, 1 failed (a soak: a broken rule), 2 bad arguments, 3 a replay that\n"
           "no longer matches its recording, 4 a replay stopped before its end.\n";
}

}  // namespace numora
