// orvana-cli: the same system without a window, for scripts and batch work.
// Each command group lives in its own file and hands its commands to main.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvana::cli {

// A command's arguments: positionals in order, and options by name
// ("--format" → "srt"); flags map to an empty text.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    [[nodiscard]] bool has(const std::string& name) const { return options.contains(name); }
    [[nodiscard]] std::optional<std::string> get(const std::string& name) const;
};

// Wrong usage: main prints the message and the command's usage, exits 2.
struct UsageError {
    std::string message;
};

// A failure to report: main prints "orvana-cli: " + message, exits 1.
struct Failure {
    std::string message;
};

struct Command {
    std::string name;
    std::string summary;        // one line for the command list
    std::string usage;          // full help text
    std::vector<std::string> valueOptions;  // options that take a value
    std::vector<std::string> flagOptions;   // options without a value
    std::function<int(const Args&)> run;    // exit status
    // Options whose value may be left out ("--speakers" or "--speakers 2"):
    // the next argument is their value when it is "auto" or a number.
    std::vector<std::string> optionalValueOptions = {};
};

std::vector<Command> projectCommands();
std::vector<Command> libraryCommands();
std::vector<Command> speechCommands();
std::vector<Command> exportCommands();
std::vector<Command> voiceCommands();
std::vector<Command> cutCommands();
std::vector<Command> reframeCommands();
std::vector<Command> speakerCommands();


}  // namespace orvana::cli
