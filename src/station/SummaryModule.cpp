// The Summary module's one export: what keravon-station calls of it.
#include "station/SummaryModule.hpp"
#include "station/Summary.hpp"

namespace {

station::SummaryView* make(QWidget* parent)
{
    return new station::SummaryView(parent);
}

void show(station::SummaryView* view, const report::Figures& figures, const QString& language)
{
    view->showFigures(figures, QLocale(language));
}

} // namespace

extern "C" __attribute__((visibility("default"))) const station::SummaryModule* keravonSummaryModule()
{
    static const station::SummaryModule kModule{make, show};
    return &kModule;
}
