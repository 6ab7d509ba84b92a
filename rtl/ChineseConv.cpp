#include "ChineseConv.h"

#include "CompanyContext.h"

#include <opencc/opencc.h>

#include <initializer_list>
#include <mutex>

namespace qen {

namespace {

const opencc_t kInvalid = reinterpret_cast<opencc_t>(-1);

class Converter {
public:
    Converter(std::initializer_list<const char*> configs)
    {
        for (const char* config : configs) {
            handle_ = opencc_open(config);
            if (handle_ != kInvalid)
                break;
        }
    }
    ~Converter()
    {
        if (handle_ != kInvalid)
            opencc_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    QString convert(const QString& text)
    {
        if (text.isEmpty() || handle_ == kInvalid)
            return text;
        const QByteArray utf8 = text.toUtf8();
        std::lock_guard lock(mutex_);
        char* out = opencc_convert_utf8(handle_, utf8.constData(), size_t(utf8.size()));
        if (!out)
            return text;
        QString result = QString::fromUtf8(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    opencc_t handle_ = kInvalid;
    std::mutex mutex_;
};

// Taiwan variants first (closest to Big5), the plain OpenCC standard as a fallback.
Converter& toTraditional()
{
    static Converter converter{"s2tw.json", "s2t.json"};
    return converter;
}

Converter& toSimplified()
{
    static Converter converter{"tw2s.json", "t2s.json"};
    return converter;
}

}  // namespace

QString GBtoBIG5(const QString& text)
{
    return toTraditional().convert(text);
}

QString BIG5toGB(const QString& text)
{
    return toSimplified().convert(text);
}

QString DisplayText(quint8 displayChType, const QString& text)
{
    switch (displayChType) {
    case 1:
        return GBtoBIG5(text);
    case 2:
        return BIG5toGB(text);
    default:
        return text;
    }
}

QString DisplayText(const CompanyContext& ctx, const QString& text)
{
    return DisplayText(ctx.displayChType(), text);
}

QString DisplayText(const QString& text)
{
    const CompanyContext* ctx = CompanyContext::current();
    return ctx ? DisplayText(*ctx, text) : text;
}

}  // namespace qen
