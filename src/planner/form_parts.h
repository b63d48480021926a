// Small parts both tabs are built of.
#pragma once

class QLabel;
class QPushButton;
class QSplitter;
class QString;
class QTableView;
class QWidget;

namespace zelmora::planner {

// A push button that Enter or Return presses while it has the keyboard focus.
[[nodiscard]] QPushButton* EnterButton(const QString& text);

// Shows text in label; a problem in red, dark on a light window and light on a dark one, so
// that it stands out under either palette.
void ShowMessageIn(QLabel& label, const QString& text, bool problem);

// A tab's body: values on the left (scrolled when the window is too low for them, never
// narrower than they need), and on the right table above chart. The table is made read-only by
// rows, its columns as wide as their headings and first rows, and Tab leaves it for the next
// control. under_table, when given, sits right under the table, and the two take half the
// height (the table alone a quarter).
[[nodiscard]] QSplitter* ValuesBesideResults(QWidget* values, QTableView* table, QWidget* chart,
                                             QWidget* under_table = nullptr);

}  // namespace zelmora::planner
