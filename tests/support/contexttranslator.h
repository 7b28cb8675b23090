#pragma once

#include <QString>
#include <QTranslator>

// Marks every text with its translation context, so a retranslation shows.
class ContextTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QString("%1|%2").arg(context, source);
    }
    bool isEmpty() const override { return false; }
};
