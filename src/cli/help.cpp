// The help of each subcommand: its usage line, its options and an example.
#include "cli/help.h"

#include <algorithm>

namespace quorvane::cli {

namespace {

// Builds the help text of one subcommand from a constant table, and tells whether an argument list
// asks for help. `run_main` calls `asks_for_help` on the arguments after the subcommand and, when
// it is true, prints what `subcommand_help` returns; `help WORD` goes straight to
// `subcommand_help`. A lookup finds the row by name, then joins the row's own text with the
// password and limit lines that several subcommands share. The text is constant data, so calls
// share no changing state and need no order.
struct Help {
  std::string_view name;
  // Joined directly after "usage: quorvane-cli ", so it starts with the subcommand's own name and
  // has no newline at its end; the caller of the text adds one.
  std::string_view usage;    // after "quorvane-cli "
  std::string_view summary;  // one line
  // Each line ends with its own newline, because the shared password and limit lines are appended
  // straight after it. Without the last newline, the first shared option would run on from the end
  // of this text.
  std::string_view options;  // one option a line, indented by two spaces; may be empty
  std::string_view example;  // after "quorvane-cli "
};

// The password options of every subcommand that opens a file.
constexpr std::string_view password_lines =
    "  --password TEXT       the password of an encrypted workbook\n"
    "  --password-file F     read the password from the first line of file F (keeps it out of the\n"
    "                        shell's history)\n";

// Every subcommand takes the limits; they close each help's options.
constexpr std::string_view limit_lines =
    "  --max-seconds N       calculation time per step (0: none; default 120)\n"
    "  --max-memory SIZE     memory budget, such as 2G (default half the machine's)\n";

// The usage strings name the password options, but their descriptions are left out of the rows:
// `subcommand_help` adds those by name through `opens_files`. The limit lines are left out too,
// since every help gets them. A new subcommand needs a row here as well as its branch or table
// entry in `run_main`; without the row, `help WORD` refuses it as unknown even though it runs.
constexpr Help helps[] = {
    {"info", "info <file> [--json] [--password TEXT | --password-file F]",
     "Lists the sheets with their used ranges and cell counts, the tables, charts, filters and names.",
     "  --json                the whole inspection as JSON\n", "info book.xlsx"},
    {"convert", "convert <in> <out> [--sheet NAME] [--sheets all] [--password TEXT | --password-file F]",
     "Writes the workbook in the format the output's extension names: .xlsx, .xlsm, .csv, .tsv, .json, .html or\n"
     ".pdf. A .pdf prints with each sheet's page setup; what it leaves out (the other sheets, pages past the\n"
     "2,000 a print holds) is named in a warning.",
     "  --sheet NAME          the sheet that .csv, .tsv and .pdf write (by name, or by position from 0);\n"
     "                        default: the active sheet, named in a warning when there are others\n"
     "  --sheets all          .pdf only: print every visible sheet that has something to print\n",
     "convert book.xlsx totals.csv --sheet Totals"},
    {"eval", "eval <formula> [--in FILE] [--sheet S] [--cell A1] [--json] [--password TEXT | --password-file F]",
     "Evaluates one formula, in a blank workbook or against a file, without changing it. A formula that does\n"
     "not parse is an error (exit 1).",
     "  --in FILE             the workbook the formula reads\n"
     "  --sheet S             the sheet it is evaluated on (default: the active sheet)\n"
     "  --cell A1             the cell it is evaluated at (default: the active cell)\n"
     "  --json                the value as JSON\n",
     "eval '=SUM(Sheet1!A1:A10)' --in book.xlsx"},
    {"cat", "cat <file> [--range A1:D20] [--sheet S] [--formulas] [--csv] [--password TEXT | --password-file F]",
     "Prints a range as the cells show it, as an aligned table or as CSV.",
     "  --range A1:D20        the range to print (default: the used range)\n"
     "  --sheet S             the sheet to print (default: the active sheet)\n"
     "  --formulas            formulas instead of their values\n"
     "  --csv                 comma-separated lines instead of a table\n",
     "cat book.xlsx --sheet Data --range A1:D20"},
    {"check", "check <file-or-dir>... [--json] [--tolerance 1e-9] [--max-report N] [--password TEXT | --password-file F]",
     "Recalculates each workbook and compares every formula with the value the file cached, then saves it as\n"
     "XLSX and compares the copy. Each kind of content the save did not write back is listed, told when\n"
     "opening warned of it, untold (a difference) otherwise. Folders are searched for .xlsx, .xlsm, .xltx,\n"
     ".xltm, .xls, .xlsb and .ods files. Exit 0 when all agree, 1 on any difference or failure, 2 on a\n"
     "usage error. On a terminal, progress goes to standard error.",
     "  --json                the report as JSON\n"
     "  --tolerance X         relative difference allowed between numbers (default 1e-9)\n"
     "  --max-report N        differences listed per file (default 20)\n",
     "check ./workbooks --max-report 5"},
    {"run",
     "run [--in FILE | --sample NAME] [--cmd 'id={json}']... [--script FILE.jsonl] [--out FILE]\n"
     "                 [--print RANGE] [--sheet S] [--csv] [--formulas] [--quiet] [--password TEXT | --password-file F]",
     "Opens a workbook (or starts a blank one), runs commands on it in order, saves it and prints ranges.\n"
     "`quorvane-cli commands` lists the command ids and their parameters.",
     "  --in FILE             the workbook to open\n"
     "  --sample NAME         start from a sample workbook instead\n"
     "  --cmd 'id={json}'     one command: its id, then its parameters as a JSON object (repeatable)\n"
     "  --script FILE.jsonl   commands from a file, one a line (`id={json}` or {\"command\":…,\"params\":…})\n"
     "  --out FILE            save the result (the format by the extension)\n"
     "  --print RANGE         print a range afterwards (`used` for the used range; repeatable)\n"
     "  --sheet S             the sheet --print reads\n"
     "  --csv, --formulas     how --print prints\n"
     "  --quiet               do not print each command's result\n",
     "run --in book.xlsx --cmd 'cell.set={\"cell\":\"A1\",\"input\":\"=1+1\"}' --out new.xlsx --print A1"},
    {"commands", "commands [--json] [--search X]", "Lists the command ids with their labels and parameters.",
     "  --json                the list as JSON, with each command's typed parameters\n"
     "  --search X            only ids, labels or menus containing X\n",
     "commands --search filter"},
    {"functions", "functions [--json] [--search X] [--category C]",
     "Lists the worksheet functions with their signatures and descriptions.",
     "  --json                the list as JSON\n"
     "  --search X            only functions whose name contains X\n"
     "  --category C          only one category (such as Text or Financial)\n",
     "functions --category Text"},
    {"mcp", "mcp [--connect PORT] [--in FILE | --sample NAME] [--root DIR] [--password TEXT | --password-file F]",
     "Serves the Model Context Protocol on standard input and output, on its own workbook or on a running\n"
     "application's.",
     "  --connect PORT        drive the application listening on PORT instead of a workbook of its own\n"
     "  --in FILE             the workbook to start with\n"
     "  --sample NAME         start from a sample workbook\n"
     "  --root DIR            every path a client names must lie inside DIR (default: the current\n"
     "                        folder)\n",
     "mcp --in book.xlsx"},
    {"send", "send <port> <method> [json]", "Sends one request to a running application and prints its answer.",
     "", "send 7979 engine.execute '{\"command\":\"cell.get\",\"params\":{\"cell\":\"A1\"}}'"},
    {"version", "version", "Prints the program's version.", "", "version"},
    {"help", "help [<subcommand>]", "Prints the usage of every subcommand, or the help of one.", "", "help convert"},
};

// Decides by exact name whether the password lines belong in a help text. It affects only what is
// printed: the subcommands parse the options themselves.
bool opens_files(std::string_view name) {
  // Kept by hand in step with the rows above: these are the names whose usage shows `--password`.
  // A subcommand that gains the option needs its name here too, or its usage would show an option
  // that the list below it does not explain.
  static constexpr std::string_view with_password[] = {"info", "convert", "eval", "cat", "check", "run", "mcp"};
  return std::find(std::begin(with_password), std::end(with_password), name) != std::end(with_password);
}

}  // namespace

// Returns the finished text, newline included, or nullopt for a name without a row. The match is
// exact and case-sensitive, so "info" is found and "Info" is not. `run_main` depends on nullopt:
// after `help` it reports an unknown subcommand and exits with 1, and after `WORD --help` it goes
// on to the normal dispatch, which refuses the word there.
std::optional<std::string> subcommand_help(std::string_view subcommand) {
  for (const Help& h : helps) {
    if (h.name != subcommand) continue;
    std::string out = "usage: quorvane-cli " + std::string(h.usage) + "\n\n" + std::string(h.summary) + "\n";
    // The heading is printed even for a row with empty options, such as "version", because the
    // limit lines below always give it something to list.
    out += "\noptions:\n" + std::string(h.options);
    // Comes after the row's own options and before the limits, so for "info" the order is
    // `--json`, the two password options, then the two limits.
    if (opens_files(h.name)) out += password_lines;
    out += limit_lines;
    out += "\nexample:\n  quorvane-cli " + std::string(h.example) + "\n";
    return out;
  }
  return std::nullopt;
}

// Matches whole arguments at any position, so `cat book.xlsx --help` asks for help while
// `--helpful` does not. No options are parsed first, so help is shown even when the other
// arguments are incomplete. An empty list gives false, and the subcommand then runs.
bool asks_for_help(std::span<const std::string> args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

}  // namespace quorvane::cli
