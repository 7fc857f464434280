#include "programs/rule_header_screen.h"

#include <QWidget>

RuleHeaderScreen::RuleHeaderScreen(ScreenContext ctx, QWidget* page)
    : QObject(page), ctx_(ctx), page_(page) {}

void RuleHeaderScreen::reset_rule_header() {}
void RuleHeaderScreen::show_rule_header() {}
