#include "planner/form_parts.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace zelmora::planner {

QPushButton* EnterButton(const QString& text) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(true);
  return button;
}

void ShowMessageIn(QLabel& label, const QString& text, bool problem) {
  label.setText(text);
  QPalette colours = label.parentWidget() ? label.parentWidget()->palette() : label.palette();
  if (problem) {
    const bool dark = colours.color(QPalette::Window).lightness() < 128;
    colours.setColor(QPalette::WindowText, dark ? QColor(255, 140, 140) : QColor(170, 0, 0));
  }
  label.setPalette(colours);
  label.setProperty("problem", problem);
}

QSplitter* ValuesBesideResults(QWidget* values, QTableView* table, QWidget* chart,
                               QWidget* under_table) {
  auto* scroll = new QScrollArea;
  scroll->setWidget(values);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumWidth(values->sizeHint().width() + 32);

  table->verticalHeader()->hide();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setTabKeyNavigation(false);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setResizeContentsPrecision(50);  // whatever the rows' number

  auto* results = new QSplitter(Qt::Vertical);
  if (under_table == nullptr) {
    results->addWidget(table);
  } else {
    auto* table_part = new QWidget;
    auto* layout = new QVBoxLayout(table_part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table, 1);
    layout->addWidget(under_table);
    results->addWidget(table_part);
  }
  results->addWidget(chart);
  // In proportion: a quarter for the table, the rest the chart; half when a text goes with it.
  const int table_share = under_table == nullptr ? 1 : 2;
  results->setStretchFactor(0, table_share);
  results->setStretchFactor(1, 4 - table_share);
  results->setSizes({1000 * table_share, 1000 * (4 - table_share)});
  auto* sides = new QSplitter(Qt::Horizontal);
  sides->addWidget(scroll);
  sides->addWidget(results);
  sides->setStretchFactor(1, 1);
  sides->setChildrenCollapsible(false);
  return sides;
}

}  // namespace zelmora::planner
