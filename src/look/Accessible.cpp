#include "look/Accessible.hpp"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QVariant>

#include <optional>

namespace accessible {

namespace {

constexpr const char* kToldAs = "krvAccessibleRole";

std::optional<QAccessible::Role> toldAs(const QWidget* widget)
{
    const QVariant role = widget->property(kToldAs);
    if (!role.isValid())
        return std::nullopt;
    return static_cast<QAccessible::Role>(role.toInt());
}

// Qt's own interface of a combo box, named by its caption: the text of the label it is the buddy of, or else
// the name it was given (Qt on Linux names a combo box by its current value, and only relates it to a label). Qt's
// interface is made by Qt's factory and kept in Qt's cache under an ID of its own; this one holds it and deletes it
// with itself.
class NamedComboBox final : public QAccessibleInterface {
public:
    NamedComboBox(QComboBox* box, QAccessibleInterface* qt) : m_box(box), m_qt(qt), m_qtId(QAccessible::uniqueId(qt)) {}
    ~NamedComboBox() override { QAccessible::deleteAccessibleInterface(m_qtId); }
    NamedComboBox(const NamedComboBox&) = delete;
    NamedComboBox& operator=(const NamedComboBox&) = delete;

    bool isValid() const override { return m_box && m_qt->isValid(); }
    QObject* object() const override { return m_box; }
    QWindow* window() const override { return m_qt->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override
    {
        return m_qt->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_qt->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_qt->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_qt->parent(); }
    QAccessibleInterface* child(int index) const override { return m_qt->child(index); }
    int childCount() const override { return m_qt->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_qt->indexOfChild(child); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            for (const auto& [label, relation] : m_qt->relations(QAccessible::Label)) {
                if (const QString caption = label->text(QAccessible::Name); !caption.isEmpty())
                    return caption;
            }
            if (m_box && !m_box->accessibleName().isEmpty())
                return m_box->accessibleName();
        }
        return m_qt->text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override { m_qt->setText(t, text); }
    QRect rect() const override { return m_qt->rect(); }
    QAccessible::Role role() const override { return m_qt->role(); }
    QAccessible::State state() const override { return m_qt->state(); }
    QColor foregroundColor() const override { return m_qt->foregroundColor(); }
    QColor backgroundColor() const override { return m_qt->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override { return m_qt->interface_cast(type); }

private:
    QPointer<QComboBox> m_box;
    QAccessibleInterface* m_qt;
    QAccessible::Id m_qtId;
};

bool g_makingQtsOwn = false; // the factory is asked again, from within, for Qt's own interface

QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType() || g_makingQtsOwn)
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // A window made of a plain widget (the key manager's, the station's) is told as a window.
    if (widget->isWindow() && className == QLatin1String(widget->metaObject()->className()) &&
        widget->metaObject()->superClass() == &QWidget::staticMetaObject)
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (const std::optional<QAccessible::Role> role = toldAs(widget))
        return new QAccessibleWidget(widget, *role);
    if (className == QLatin1String("QComboBox")) {
        g_makingQtsOwn = true;
        QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(object);
        g_makingQtsOwn = false;
        if (qt)
            return new NamedComboBox(static_cast<QComboBox*>(object), qt);
    }
    return nullptr;
}

} // namespace

void tellAs(QWidget* widget, Told role)
{
    const QAccessible::Role qt = role == Told::Panel ? QAccessible::Pane : QAccessible::Notification;
    widget->setProperty(kToldAs, static_cast<int>(qt));
    // An interface made before (a label tells its text to a screen reader as it gets it) keeps its class's role:
    // it is made again.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget); made && made->role() != qt)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void install()
{
    static const bool kInstalled = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)kInstalled;
}

} // namespace accessible
