/*
 * Asks the style for a section's size with the model's text and the header's own font metrics;
 * without a model the size is invalid.
 */
#include "ui/plain_header.h"

#include <QStyle>
#include <QStyleOptionHeader>

QSize PlainHeader::sectionSizeFromContents(int logical) const {
  if (!model()) return {};
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  opt.section = logical;
  opt.text = model()->headerData(logical, orientation(), Qt::DisplayRole).toString();
  opt.fontMetrics = fontMetrics();
  return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
}
