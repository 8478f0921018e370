/*
 * Runs one command per process. The commands of all groups are gathered into one list, the first
 * argument picks one, and its own option lists decide how the remaining arguments are split into
 * options and positionals before its function is called. Commands report trouble by throwing: a
 * usage error prints the usage and gives status 2, other errors give 1, and otherwise the
 * command's own result is the exit status. Help goes to standard output, complaints to standard
 * error.
 */
#include "cli/cli.h"

#include <cstdio>
#include <iostream>

using namespace orvana::cli;

namespace {

// The order of the groups here is the order of the printed list.
std::vector<Command> allCommands() {
    std::vector<Command> all;
    for (auto group : {projectCommands, libraryCommands, speechCommands, exportCommands, voiceCommands, cutCommands, reframeCommands, speakerCommands}) {
        auto cs = group();
        all.insert(all.end(), cs.begin(), cs.end());
    }
    return all;
}

void printOverview(std::ostream& out, const std::vector<Command>& commands) {
    out << "Usage: orvana-cli COMMAND [ARGS...]\n\n"
           "Orvana puts animated, word-timed captions on videos, on this machine.\n\n"
           "Commands:\n";
    for (const auto& c : commands) {
        // Pads names to 12 columns: "export" gets 6 spaces, and a name of 12 or more still gets
        // one.
        std::string pad(c.name.size() < 12 ? 12 - c.name.size() : 1, ' ');
        out << "  " << c.name << pad << c.summary << "\n";
    }
    out << "\nRun 'orvana-cli COMMAND --help' for a command's options.\n";
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
        if (x == s) return true;
    return false;
}

Args parse(const Command& c, int argc, char** argv) {
    Args args;
    bool onlyPositional = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" counts as positional, as does everything after "--".
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
            args.positional.push_back(a);
        } else if (a == "--") {
            onlyPositional = true;
        } else if (contains(c.valueOptions, a)) {
            if (i + 1 >= argc) throw UsageError{"option " + a + " needs a value"};
            // Takes the next argument even if it starts with a dash. A repeated option keeps its
            // last value.
            args.options[a] = argv[++i];
        } else if (contains(c.flagOptions, a)) {
            args.options[a] = "";
        } else if (contains(c.optionalValueOptions, a)) {
            const std::string next = i + 1 < argc ? argv[i + 1] : "";
            // Only "auto" or plain digits are taken as the value: "--speakers 2 a.mp4" takes the
            // 2, while "--speakers a.mp4" leaves the file positional.
            const bool value = next == "auto" || (!next.empty() && next.find_first_not_of("0123456789") == std::string::npos);
            args.options[a] = value ? argv[++i] : "";
        } else {
            throw UsageError{"unknown option " + a};
        }
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    auto commands = allCommands();
    if (argc < 2) {
        printOverview(std::cerr, commands);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printOverview(std::cout, commands);
        return 0;
    }
    const Command* command = nullptr;
    // Points into `commands`, which must not change from here on.
    for (const auto& c : commands)
        if (c.name == name) command = &c;
    if (!command) {
        std::cerr << "orvana-cli: unknown command '" << name << "'\n\n";
        printOverview(std::cerr, commands);
        return 2;
    }
    // Looked for before parsing, so --help works even beside wrong or incomplete options.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            std::cout << command->usage;
            return 0;
        }
    }
    try {
        Args args = parse(*command, argc, argv);
        return command->run(args);
    } catch (const UsageError& e) {
        std::cerr << "orvana-cli " << command->name << ": " << e.message << "\n\n" << command->usage;
        return 2;
    } catch (const Failure& e) {
        std::cerr << "orvana-cli: " << e.message << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "orvana-cli: " << e.what() << "\n";
        return 1;
    }
}
