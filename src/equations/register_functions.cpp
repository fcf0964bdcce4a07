// Register @functions over register data that are not loaded: the argument
// checks and messages are those of the full functions, and every search of
// categories, tax codes and accounts finds nothing.
#include "equations/register_functions.h"

#include "forms/names.h"

namespace orvek {

namespace {

constexpr int kMaxListedCategories = 25;

// Of the searches here only the one for tax codes calls this hook; looking up a category name or
// an account does not.
void register_item_found(EvaluationContext& ctx) {
    if (ctx.mode != EvaluationMode::Plain && ctx.references.register_item) ctx.references.register_item(ctx);
}

// Record number of the category of that name, or 0. No categories are loaded.
int category_by_name(EvaluationContext& ctx, bool income, std::string_view name) { return 0; }

// Appends the categories whose tax code is code; none are loaded.
int find_tax_code_categories(EvaluationContext& ctx, std::string_view code) {
    register_item_found(ctx);  // whether or not anything matched
    return 0;
}

// Common way out for failed functions: sets the error flag and gives 0.0 as the value. An empty
// message sets the flag without reporting anything, so the flag, not the 0.0, tells a failure from
// a real zero.
double fail(EvaluationContext& ctx, const std::string& message) {
    if (!message.empty()) report_evaluation_error(ctx, message);
    ctx.error = true;
    return 0.0;
}

double income_or_expense(EvaluationContext& ctx, bool income, std::string arguments) {
    std::string name;
    // A missing argument and an unknown name both give 0 and end in the same message.
    int r = scan_argument(ctx, arguments, name) ? category_by_name(ctx, income, name) : 0;
    if (r > 0) return 0.0;  // no amounts without register data
    return fail(ctx, std::string(income ? "Could not find @income category: " : "Could not find @expense category: ") +
                         name);
}

double balance(EvaluationContext& ctx, std::string arguments) {
    std::string name;
    if (!scan_argument(ctx, arguments, name)) return fail(ctx, "@balance function must have one argument - account name.");
    // The empty message makes an unknown account fail silently, unlike a missing argument.
    return fail(ctx, "");  // no account of that name
}

// The third argument of @category: items joined by "+" and "-". Returns false
// with T (the name not found, or what was not read yet) when it fails.
bool read_category_list(EvaluationContext& ctx, std::string list, int& gathered, std::string& t) {
    ScannedOperand item;
    // The list is used up from the front as items are scanned. The loop ends when no operand is
    // left or the limit is reached, and both count as success.
    while (gathered < kMaxListedCategories && scan_operand(ctx, list, item)) {
        std::string text = item.text;
        // Only the lookup name loses its leading minus; item.text keeps it for the messages.
        if (!text.empty() && text[0] == '-') text.erase(0, 1);
        if (item.group) {
            // This reports its own message, and category then reports a second one quoting the
            // unread rest of the list.
            report_evaluation_error(ctx, "Third argument: '" + item.text + "' to @category is too complex.");
            t = list;
            return false;
        }
        if (!text.empty() && text[0] == '\\') {
            // The backslash marks a tax code and is cut off before the search. A code that matches
            // nothing is no failure, unlike an unknown category name.
            gathered += find_tax_code_categories(ctx, std::string_view(text).substr(1));
            continue;
        }
        int r = 0;
        if (text.find('@') != std::string::npos) {
            // The upper-case copy serves only to recognise the function; the name is cut from text
            // and keeps its case. "@Income(Salary)" has its bracket at 7, leaving "Salary)" and
            // then "Salary". Without a bracket the name is empty.
            std::string upper = upper_ascii(text);
            bool income = upper.find("@INC") != std::string::npos;
            if (!income && upper.find("@EXP") == std::string::npos) {
                report_evaluation_error(ctx, "Third argument: '" + item.text + "' to @category is too complex: ");
                t = list;
                return false;
            }
            size_t open = text.find('(');
            std::string name = open == std::string::npos ? std::string() : text.substr(open + 1);
            if (!name.empty() && name.back() == ')') name.pop_back();
            r = category_by_name(ctx, income, name);
            if (r == 0) {
                t = name;
                return false;
            }
        } else if (!text.empty()) {
            // A bare name is tried as income first, then as expense.
            r = category_by_name(ctx, true, text);
            if (r == 0) r = category_by_name(ctx, false, text);
            if (r == 0) {
                t = text;
                return false;
            }
        } else {
            continue;  // an empty item adds nothing
        }
        ++gathered;
        // The operator is checked only once the name has been found, so an unknown name is
        // reported before a wrong operator.
        if (item.op != kNoOperator && item.op != '+' && item.op != '-') {
            report_evaluation_error(ctx, "Third argument to @category: '" + item.text +
                                             "'contains operator other than '+' or '-'");
            t = list;
            return false;
        }
    }
    return true;
}

// Scans three arguments in order, each scan leaving the rest in arguments, so the order of the
// calls must stay. A list holding only tax codes passes and gives 0.0 without an error.
double category(EvaluationContext& ctx, std::string arguments) {
    std::string kind, months, names;
    if (!scan_argument(ctx, arguments, kind)) return fail(ctx, "");
    // Only the first letter after leading blanks counts, in either case: " budget" gives 'B'. An
    // empty argument gives the null character, which c_str() guarantees, and so falls into the
    // message below.
    char letter = ascii_upper(std::string(trim_left(kind)).c_str()[0]);
    if (letter != 'A' && letter != 'B' && letter != 'D' && letter != 'M')
        return fail(ctx, "First argument to @category must be 'Actual', 'Budget', 'Difference' or 'Mixed'.");
    if (!scan_argument(ctx, arguments, months)) return fail(ctx, "Second argument to @category must be month range.");
    if (!scan_argument(ctx, arguments, names)) return fail(ctx, "Third argument to @category must be category name(s).");
    int gathered = 0;
    std::string t;
    if (!read_category_list(ctx, names, gathered, t)) {
        // As each lookup gives 0, gathered is still 0 here and the first wording is used: an
        // unknown "Food" gives "'Food' must be a category name."
        if (gathered == 0)
            return fail(ctx, "Third argument to @category: '" + t + "' must be a category name.");
        return fail(ctx, "Third argument to @category: '" + t + "' contains invalid category name: ");
    }
    return 0.0;  // nothing gathered has amounts without register data
}

double loan_or_savings(EvaluationContext& ctx) {
    return fail(ctx, "TELMIR.REG file must be read before referencing loans or savings accounts.");
}

}  // namespace

// Picks the handler for the code. The loan and savings functions fail without their arguments
// being scanned, and a code not listed here sets the error flag without a message.
double evaluate_register_function(EvaluationContext& ctx, SpecialFunction code, std::string arguments) {
    switch (code) {
        case SpecialFunction::Category: return category(ctx, std::move(arguments));
        case SpecialFunction::Income: return income_or_expense(ctx, true, std::move(arguments));
        case SpecialFunction::Expense: return income_or_expense(ctx, false, std::move(arguments));
        case SpecialFunction::Balance: return balance(ctx, std::move(arguments));
        case SpecialFunction::LoanBalance:
        case SpecialFunction::LoanInterest:
        case SpecialFunction::SavingsBalance:
        case SpecialFunction::SavingsInterest: return loan_or_savings(ctx);
        default: return fail(ctx, "");
    }
}

double tax_code_sum(EvaluationContext& ctx, std::string_view code) {
    // Called for its hook alone; the count is dropped, and no match is not an error.
    find_tax_code_categories(ctx, code);
    return 0.0;
}

bool bare_category_value(EvaluationContext& ctx, std::string_view name, double& value) {
    // Tries expense before income, the reverse of the order in read_category_list. With no
    // categories loaded the result is false; value stays as the caller set it and no error is
    // raised.
    return category_by_name(ctx, false, name) > 0 || category_by_name(ctx, true, name) > 0;
}

}  // namespace orvek
