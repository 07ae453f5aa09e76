#pragma once
// The parsed form of a command line (the second phase of line reading): commands with their
// redirections, blocks, the operators & && || |, and the IF and FOR statements, which the
// interpreter recognises while parsing because they own the rest of the line.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva::cmd {

struct Redirection {
    enum Kind { Input, Output, Append, Duplicate };
    int handle = 1; // 0 standard input, 1 output, 2 error
    Kind kind = Output;
    std::string target; // file name (quotes kept) or, for Duplicate, the handle digit
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Node {
    enum Kind { Command, Block, Sequence, And, Or, Pipe, If, For };
    Kind kind = Command;
    bool quiet = false; // a leading @
    // Command: the command text with escapes resolved and quotes kept, redirections taken out.
    std::string text;
    std::vector<Redirection> redirections; // Command and Block
    std::vector<NodePtr> children;         // Block: body; Sequence: two or more; other binary: two;
                                           // If: then [, else]; For: body

    // If: /i, not, and the condition: a keyword (exist, defined, errorlevel, cmdextversion) with
    // one operand, or a comparison (==, EQU, NEQ, LSS, LEQ, GTR, GEQ) of two.
    bool ignoreCase = false;
    bool negate = false;
    std::string op;
    std::string left, right;

    // For: its switch (0, 'l', 'd', 'r', 'f'), the /f options or /r root, the variable
    // letter, the set between the parentheses.
    char forSwitch = 0;
    std::string forOptions;
    char variable = 0;
    std::string set;

    NodePtr clone(const std::function<std::string(const std::string&)>& substitute) const;
};

// A line that cannot be parsed; the message is Windows' own (e.g. "The syntax of the command
// is incorrect.", "( was unexpected at this time.").
class SyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Supplies the next line (already expanded) when a block or a trailing caret continues the
// line; nullopt at the end of the file.
using MoreLines = std::function<std::optional<std::string>()>;

// The options of FOR /F. Tokens are sorted and unique (tokens=3,2,1* is tokens=1-3*): the
// variables take them in that order.
struct ForFOptions {
    int skip = 0;
    char eol = ';';
    std::string delims = " \t";
    std::vector<int> tokens{1}; // 1 to 31; a trailing * takes the rest of the line
    bool rest = false;
    bool usebackq = false;
};

// Reads the options as written (quotes kept); options Windows does not take are a SyntaxError.
ForFOptions parseForOptions(const std::string& text);

// Parses one logical line. Returns null for an empty line (blank, or only a label).
NodePtr parseLine(const std::string& line, const MoreLines& more);

} // namespace korva::cmd
