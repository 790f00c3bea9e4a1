#include "reports/data_pipeline.h"

namespace lumbra::reports {

FieldIndex::FieldIndex(const QStringList &names) : names_(names)
{
    for (int i = 0; i < names_.size(); ++i) {
        // First column wins on duplicate names, as "SELECT T.*, P.*" puts the main table first.
        const QString key = names_[i].toLower();
        if (!index_.contains(key))
            index_.insert(key, i);
    }
}

QVariant Record::value(const QString &name) const
{
    if (!fields_)
        return {};
    const int i = fields_->indexOf(name);
    return i >= 0 && i < values_.size() ? values_[i] : QVariant();
}

namespace {

QString keyText(const QVariant &v)
{
    QString s = v.toString();
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

}  // namespace

bool keysEqual(const QVariant &a, const QVariant &b)
{
    return keyText(a) == keyText(b);
}

}  // namespace lumbra::reports
