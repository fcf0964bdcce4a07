// What an evaluation tells a listener about each thing it reads, in the
// order it reads them: the explanation of a figure is built from these, so
// it shows what the evaluator itself read and cannot disagree with it.
// Nothing is told while the context has no trace (every recalculation).
#pragma once

#include <string_view>
#include <vector>

namespace orvek {

enum class TraceFunction {
    If,
    Lookup,
    PercentLookup,
    Category,       // @category
    Income,         // @income
    Expense,        // @expense
    Balance,        // @balance of an account
    LoanBalance,
    LoanInterest,
    SavingsBalance,
    SavingsInterest,
    TaxCode,        // "\" + code
    BareCategory,   // a category named in an equation
    Min,
    Max,
    Round,
};

// Category entries as the register functions gather them: expenses as
// -(record number), incomes as +(record number).
struct TracedCategories {
    // 'A'ctual, 'B'udget, 'D'ifference, 'M'ixed of @category; 'T' the
    // tax-year amount (the actual months' actual, the others' budget).
    char basis = 'T';
    bool months[13] = {};  // [1..12]: the months added up (tax year: all)
    std::vector<int> entries;
    std::vector<int> signs;
};

struct EvaluationTrace {
    virtual ~EvaluationTrace() = default;
    // A number written in the content.
    virtual void constant(std::string_view text, double value) = 0;
    // A resolved cell reference, read (or found pending).
    virtual void cell(int n) = 0;
    // An @function, a tax-code sum or a bare category begins; every read
    // up to its close belongs to it. text: the operand as written.
    virtual void open(TraceFunction function, std::string_view text) = 0;
    // The last open function ends with this value (0 when it failed).
    virtual void close(double value) = 0;
    // Inside the open function: what it found.
    virtual void table(int t, double amount) {}
    virtual void condition(bool value) {}
    virtual void categories(const TracedCategories& found) {}
    virtual void account(int record) {}
    virtual void loan(bool savings, int index, int date) {}
};

}  // namespace orvek
