#pragma once

#include <QHeaderView>

// A header whose sections are measured in the header's own font. Qt measures
// them in bold, for a highlighted section, and a bold face of the CJK window
// font is megabytes of pages loaded for that measurement alone; a header that
// shows no highlighted section (setHighlightSections(false), or a list's
// header) needs no bold.
class PlainHeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

 protected:
  QSize sectionSizeFromContents(int logical) const override;
};
