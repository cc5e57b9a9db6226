// The context menu of the memory and counter grids: Copy and Paste as Ctrl+C and Ctrl+V do, and Export… and
// Import…, the value column to and from the same image files keravon reads and writes (JSON, hex dump, CSV).
// Import only fills the cells; the key is written when the user presses the write button, with its usual
// questions.
#include "app/FileDialog.hpp"
#include "app/TForm1.hpp"
#include "app/ValueGrid.hpp"
#include "app/Widgets.hpp"
#include "engine/KeyLogic.hpp"
#include "text/TextTables.hpp"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>

namespace {

const QString kFilters = QStringLiteral("JSON (*.json);;Hex dump (*.hex);;CSV (*.csv)");

imagefile::Kind kindOf(const TForm1& form, const QTableWidget* grid)
{
    return grid == form.StringGrid1 ? imagefile::Kind::Memory : imagefile::Kind::Counters;
}

} // namespace

void TForm1::buildGridMenus()
{
    ValueGrid* grids[] = {StringGrid1, StringGrid2};
    for (size_t i = 0; i < 2; ++i) {
        ValueGrid* grid = grids[i];
        grid->setContextMenuPolicy(Qt::ActionsContextMenu);
        m_copyActions[i] = new QAction(grid);
        m_pasteActions[i] = new QAction(grid);
        auto* separator = new QAction(grid);
        separator->setSeparator(true);
        m_exportActions[i] = new QAction(grid);
        m_importActions[i] = new QAction(grid);
        // The shortcuts are shown in the menu; they act while the grid itself has the focus, not in a cell's editor.
        m_copyActions[i]->setShortcut(QKeySequence::Copy);
        m_pasteActions[i]->setShortcut(QKeySequence::Paste);
        m_copyActions[i]->setShortcutContext(Qt::WidgetShortcut);
        m_pasteActions[i]->setShortcutContext(Qt::WidgetShortcut);
        grid->addActions({m_copyActions[i], m_pasteActions[i], separator, m_exportActions[i], m_importActions[i]});
        connect(m_copyActions[i], &QAction::triggered, grid, &ValueGrid::copySelection);
        connect(m_pasteActions[i], &QAction::triggered, grid, &ValueGrid::pasteAtCurrentRow);
        connect(m_exportActions[i], &QAction::triggered, this, [this, grid] {
            QString filter;
            QString path =
                filedialog::saveFileName(this, m_exportActions[0]->text(), suggestedFileName(grid), kFilters, &filter);
            if (path.isEmpty())
                return;
            m_fileFolder = QFileInfo(path).absolutePath();
            // The file's own ending decides the form; a name without one gets the chosen filter's.
            const QString extension = filter.section(QLatin1Char('*'), 1).chopped(1); // ".json" from "JSON (*.json)"
            const QString suffix = QFileInfo(path).suffix().toLower();
            if (!imagefile::formatFromName(suffix.toStdString()))
                path += extension;
            const auto format = imagefile::formatFromName(QFileInfo(path).suffix().toLower().toStdString());
            if (exportGrid(grid, path, format.value_or(imagefile::Format::Json)))
                setStatusLine(statusText(texts::Exported) + QFileInfo(path).fileName());
        });
        connect(m_importActions[i], &QAction::triggered, this, [this, grid] {
            const QString path = filedialog::openFileName(this, m_importActions[0]->text(), m_fileFolder, kFilters);
            if (path.isEmpty())
                return;
            m_fileFolder = QFileInfo(path).absolutePath();
            importGrid(grid, path);
        });
    }
}

QString TForm1::suggestedFileName(const QTableWidget* grid) const
{
    // "memory-10000001.json": what the file holds and, once read, from which key.
    QString name = grid == StringGrid1 ? QStringLiteral("memory") : QStringLiteral("counters");
    if (const std::optional<uint32_t> serial = m_session.shownSerial())
        name += QLatin1Char('-') + QString::number(*serial);
    name += QStringLiteral(".json");
    return m_fileFolder.isEmpty() ? name : QDir(m_fileFolder).filePath(name);
}

int TForm1::valueRows(const QTableWidget* grid) const
{
    const int rows = widgets::rowCount(grid) - 1;
    return grid == StringGrid1 ? static_cast<int>(keylogic::wholeBlockWords(static_cast<uint32_t>(rows))) : rows;
}

bool TForm1::exportGrid(QTableWidget* grid, const QString& path, imagefile::Format format)
{
    imagefile::Image image;
    image.kind = kindOf(*this, grid);
    image.serial = m_session.shownSerial();
    image.productId = m_session.shownProductId();
    for (int row = 1; row <= valueRows(grid); ++row) {
        const std::optional<int64_t> value =
            m_session.parse(widgets::cell(grid, 1, row).toStdString(), 0, keylogic::kMaxWord);
        if (!value) {
            showError(statusText(texts::ExportFailed) + statusText(texts::NoNumberInRow) + widgets::cell(grid, 0, row));
            return false;
        }
        image.values.push_back(static_cast<uint32_t>(*value));
    }
    const std::string error =
        imagefile::saveText(QFile::encodeName(path).toStdString(), imagefile::encode(image, format));
    if (!error.empty()) {
        showError(statusText(texts::ExportFailed) + QString::fromStdString(error));
        return false;
    }
    return true;
}

bool TForm1::importGrid(QTableWidget* grid, const QString& path)
{
    const std::string file = QFile::encodeName(path).toStdString();
    std::string text;
    std::string error = imagefile::loadText(file, text);
    imagefile::Decoded decoded;
    if (error.empty()) {
        decoded = imagefile::decode(text, imagefile::guessFormat(file, text), kindOf(*this, grid));
        if (!decoded.image)
            error = file + ": " + decoded.error;
    }
    if (!error.empty()) {
        showError(statusText(texts::ImportFailed) + QString::fromStdString(error));
        return false;
    }
    const std::vector<uint32_t>& values = decoded.image->values;
    const int rows = valueRows(grid);
    if (static_cast<int>(values.size()) != rows) {
        showError(statusText(texts::ImportFailed) + statusText(texts::FileHolds).arg(values.size()).arg(rows));
        return false;
    }
    for (int row = 1; row <= rows; ++row)
        widgets::setCell(grid, 1, row, KrvInt64ToStr(values[static_cast<size_t>(row) - 1]));
    return true;
}
