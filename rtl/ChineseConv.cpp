#include "ChineseConv.h"

#include "CompanyContext.h"

#include <opencc/opencc.h>

#include <initializer_list>
#include <mutex>

namespace qen {

namespace {

const opencc_t kInvalid = reinterpret_cast<opencc_t>(-1);

// Texts without a Chinese character (codes, numbers, English) have nothing to convert.
bool hasHan(const QString& text)
{
    for (QChar ch : text)
        if (ch.unicode() >= 0x2E80)
            return true;
    return false;
}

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
        if (text.isEmpty() || handle_ == kInvalid || !hasHan(text))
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

// The plain standard first: the Taiwan variants' way back turns Simplified characters both scripts
// write into others (抬 into 擡), and Simplified text must come back as it is.
Converter& toSimplified()
{
    static Converter converter{"t2s.json", "tw2s.json"};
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

QString InterfaceText(int language, const QString& text)
{
    // As stored text is shown: Big5 converted for Simplified, GB for Traditional.
    return DisplayText(quint8(language == 0 ? 2 : language == 1 ? 1 : 0), text);
}

QString InterfaceText(const CompanyContext& ctx, const QString& text)
{
    return InterfaceText(ctx.language(), text);
}

}  // namespace qen
