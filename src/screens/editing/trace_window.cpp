/*
 * Shows as a tree what a cell's value comes from and, on the other side, what it goes into.
 * open_trace_window gets the tree from explain_cell, wraps it in a TraceView and runs a scroll box
 * over it until Esc or Enter ends the loop. The view has an opened flag for each node, from which
 * lay_out_rows makes a flat list of visible rows. Drawing and keys work from that list, so it must
 * be laid out again after a change of flags or side. The result is the cell picked with Enter, or
 * 0.
 */
#include "editing/trace_window.h"

#include <algorithm>
#include <utility>

#include "ui/screen.h"
#include "ui/scroll_box.h"

namespace orvek {

namespace {

constexpr int kWidth = 76;
constexpr int kRowsShown = 14;
constexpr int kIndentedLevels = 20;  // deeper levels stop moving right
constexpr const char* kHelp = " Right opens  Left closes  Tab: comes from / goes into  Enter: go to the cell ";

int root_of(const TraceView& view) { return view.dependents ? view.tree.goes_into : view.tree.comes_from; }

// Pads or cuts to exactly width characters, so that a shorter text wipes out a longer one drawn
// before. A negative width gives an empty text.
std::string fit(std::string text, int width) {
    text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    return text;
}

struct TraceWindow {
    Ui& ui;
    TraceView view;
    ScrollBox box;
    bool stop = false, done = false;
    // Stays 0 unless Enter is pressed on a cell, so 0 also means the window was left with Esc.
    int chosen = 0;

    // Turns a box row, counted from 1, into a node index. The blank rows below the tree give -1,
    // which the key handling and cell_allowed rely on.
    int node_at(int row) const {
        return row >= 1 && row <= static_cast<int>(view.rows.size()) ? view.rows[static_cast<size_t>(row - 1)].first : -1;
    }

    void show_status() {
        const std::string sides = view.dependents ? "  Comes from  [Goes into]" : " [Comes from]  Goes into ";
        put_status_text(ui, box, -1, 1, role_attr(ui, kRoleNormal), fit(sides, kWidth));
        const int at = node_at(box.cursor_row);
        std::string line = at >= 0 ? node_line(view.tree, at) : std::string();
        // The highlighted node's line is spread over two status lines: of 100 characters, 76 go on
        // the first and 24 on the second. Anything past 152 is cut.
        put_status_text(ui, box, 1, 1, role_attr(ui, kRoleHighlight), fit(line.substr(0, std::min<size_t>(line.size(), kWidth)), kWidth));
        put_status_text(ui, box, 2, 1, role_attr(ui, kRoleHighlight),
                        fit(line.size() > kWidth ? line.substr(kWidth, kWidth) : std::string(), kWidth));
    }

    // Rebuilds the rows and puts the cursor back on the given node, whose row may have changed; a
    // node no longer visible gives row 1. The row total is set before the cursor moves, because
    // the new row may lie beyond the old total.
    void relayout(int cursor_node) {
        lay_out_rows(view);
        int row = 1;
        for (size_t i = 0; i < view.rows.size(); ++i)
            if (view.rows[i].first == cursor_node) row = static_cast<int>(i) + 1;
        set_total_rows(ui, box, std::max(static_cast<int>(view.rows.size()), kRowsShown));
        move_cursor(ui, box, row, 1);
        redraw_scroll_box(ui, box, -1);
        show_status();
    }

    // Keys the tree takes before the scroll box sees them.
    bool key(Key k) {
        const int at = node_at(box.cursor_row);
        switch (k.code) {
        case kKeyRight:
            if (at >= 0 && !view.tree.nodes[static_cast<size_t>(at)].children.empty()) {
                if (!view.opened[static_cast<size_t>(at)]) {
                    view.opened[static_cast<size_t>(at)] = true;
                    relayout(at);
                } else {
                    // The first child of an open node is laid out directly below it, so one row
                    // down steps into the branch.
                    move_cursor(ui, box, box.cursor_row + 1, 1);
                    show_status();
                }
            } else {
                beep(ui);
            }
            return false;
        case kKeyLeft:
            // An open node closes, but the root stays open. Flags below a closed node are kept, so
            // reopening it shows its branch as it was.
            if (at >= 0 && view.opened[static_cast<size_t>(at)] && at != root_of(view)) {
                view.opened[static_cast<size_t>(at)] = false;
                relayout(at);
            } else if (at >= 0 && view.tree.nodes[static_cast<size_t>(at)].parent >= 0) {
                // On a closed node or a leaf, Left goes up to the parent without closing it.
                relayout(view.tree.nodes[static_cast<size_t>(at)].parent);
            } else {
                beep(ui);
            }
            return false;
        case kKeyTab:
        case kKeyShiftTab:
            // Both sides live in the same tree and share the opened array, so each keeps its open
            // branches while the other is shown.
            view.dependents = !view.dependents;
            relayout(root_of(view));
            return false;
        case kKeyEnter:
            // Nodes of other kinds have no cell to go to, so Enter only beeps on them.
            if (at >= 0 && view.tree.nodes[static_cast<size_t>(at)].kind == SourceKind::Cell) {
                chosen = view.tree.nodes[static_cast<size_t>(at)].cell;
                done = true;
            } else {
                beep(ui);
            }
            return false;
        case kKeyEsc:
            stop = true;
            return false;
        // Only movement keys reach the scroll box; the status lines follow through cell_draw.
        case kKeyUp:
        case kKeyDown:
        case kKeyPgUp:
        case kKeyPgDn:
        case kKeyHome:
        case kKeyEnd:
            return true;
        default:
            beep(ui);
            return false;
        }
    }
};

}  // namespace

TraceView make_trace_view(ExplainTree tree) {
    TraceView view;
    view.tree = std::move(tree);
    // One flag per node, indexed like tree.nodes. Both roots start open, so the first level shows
    // on either side; a negative root index means that side is absent.
    view.opened.assign(view.tree.nodes.size(), false);
    if (view.tree.comes_from >= 0) view.opened[static_cast<size_t>(view.tree.comes_from)] = true;
    if (view.tree.goes_into >= 0) view.opened[static_cast<size_t>(view.tree.goes_into)] = true;
    lay_out_rows(view);
    return view;
}

// Walks the tree depth first with its own stack, going below a node only if it is open. A side
// without a root leaves no rows.
void lay_out_rows(TraceView& view) {
    view.rows.clear();
    const int root = root_of(view);
    if (root < 0) return;
    std::vector<std::pair<int, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [at, level] = stack.back();
        stack.pop_back();
        view.rows.emplace_back(at, level);
        if (!view.opened[static_cast<size_t>(at)]) continue;
        const std::vector<int>& children = view.tree.nodes[static_cast<size_t>(at)].children;
        // Pushed last to first, so the first child comes off the stack first. For children 4 and 7
        // the rows are 4, its open descendants, then 7.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, level + 1);
    }
}

std::string trace_row_text(const TraceView& view, int row, int width) {
    if (row < 1 || row > static_cast<int>(view.rows.size())) return fit("", width);
    const auto [at, level] = view.rows[static_cast<size_t>(row - 1)];
    const ExplainNode& node = view.tree.nodes[static_cast<size_t>(at)];
    // Two blanks per level: level 3 is indented by 6, and level 25 by 40, the same as level 20.
    std::string text(static_cast<size_t>(2 * std::min(level, kIndentedLevels)), ' ');
    // A blank marks a node without children, '-' an open one and '+' one that can be opened.
    text += node.children.empty() ? ' ' : view.opened[static_cast<size_t>(at)] ? '-' : '+';
    text += ' ';
    text += node_line(view.tree, at);
    return fit(text, width);
}

int open_trace_window(Ui& ui, EvaluationContext& ctx, DateContext& dates, int n) {
    ExplainTree tree = explain_cell(ctx, dates, n, ExplainOptions{});
    if (tree.comes_from < 0) {
        beep(ui);
        return 0;
    }
    TraceWindow w{ui, make_trace_view(std::move(tree)), ScrollBox{}};
    ScrollBox& box = w.box;
    box.flags = kBoxIsCurrent | kBoxSaveScreen | kBoxCloseAtEnd;
    box.width = kWidth;
    box.top = 3;
    box.status_above = 1;
    box.status_below = 2;
    // Blank rows fill the window below the tree; the highlight never stands there.
    box.total_rows = std::max(static_cast<int>(w.view.rows.size()), kRowsShown);
    box.rows_shown = kRowsShown;
    box.title = " Trace: " + qualified_name(w.view.tree.nodes[static_cast<size_t>(w.view.tree.comes_from)]) + " ";
    box.col_starts = {1};
    box.col_widths = {kWidth};
    box.scroll_bar = kBarWhenNeeded;
    // The callbacks point at the local w, so the box must be closed before this function returns.
    TraceWindow* self = &w;
    box.cb.cell_draw = [self](Ui& u, ScrollBox& b, int row, int, int sr, int sc, uint8_t colour) {
        put_str(u, sr, sc, colour, trace_row_text(self->view, row, kWidth));
        // Drawing the cursor's row in a colour other than the normal one also refreshes the status
        // lines, which keeps them in step with moves the scroll box makes itself.
        if (row == b.cursor_row && colour != role_attr(u, kRoleNormal)) self->show_status();
    };
    box.cb.cell_allowed = [self](Ui&, ScrollBox&, int row, int) { return self->node_at(row) >= 0; };
    box.cb.key_filter = [self](Ui&, ScrollBox&, Key k) { return self->key(k); };
    const int slot = open_scroll_box(ui, box);
    if (slot == 0) {
        beep(ui);
        return 0;
    }
    // The buttons of a window underneath (the cell edit window's) would
    // take Enter and Alt+letters while this one runs.
    auto default_button = std::exchange(ui.hooks.gadget_default_button, nullptr);
    auto hot_key = std::exchange(ui.hooks.gadget_hot_key, nullptr);
    show_help_line(ui, box, kHelp);
    w.show_status();
    run_scroll_box(ui, slot, w.stop, w.done);
    if (box.slot != 0) close_scroll_box(ui, slot);
    // The hooks go back only after the loop has ended and the box is closed; without this the
    // window underneath would lose its button keys.
    ui.hooks.gadget_default_button = std::move(default_button);
    ui.hooks.gadget_hot_key = std::move(hot_key);
    return w.chosen;
}

}  // namespace orvek
