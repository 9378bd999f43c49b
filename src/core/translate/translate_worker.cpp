/*
 * Works through a list of titles one at a time, asking Google first and MyMemory when that gives
 * no text, and reports each outcome through signals. An empty string means "no translation" all
 * the way up: _get turns a failed request into nothing, the two service methods turn that or an
 * unusable answer into an empty text, and _translate falls back on it. run() creates the session
 * through _translate_all, drops it afterwards and emits finished last. The stop flag is read only
 * between titles, so a request under way is not interrupted.
 */
#include "translate/translate_worker.h"

#include "config.h"
#include "errors.h"
#include "net/service_session.h"
#include "net/session.h"
#include "net/url_query.h"
#include "text.h"
#include "translate/html_entities.h"

#include <QStringDecoder>
#include <QThread>

namespace vellumark {

namespace {

constexpr int TIMEOUT_S = 10;
constexpr qsizetype MYMEMORY_MAX_BYTES = 500; // its limit counts bytes of UTF-8, not characters
constexpr qsizetype LOG_CHARS = 50;
constexpr unsigned long PAUSE_MS = 300;

// MyMemory takes a bare language ("pt"), except that Chinese must name its script.
QString mymemory_target(const QString& target) {
    // Cuts at the first hyphen: "zh-CN" gives "zh", which is mapped back to "zh-CN", while "pt"
    // stays "pt".
    const QString lang = target.section(QLatin1Char('-'), 0, 0);
    return lang == QLatin1String("zh") ? QStringLiteral("zh-CN") : lang;
}

// With the user's own address as de, MyMemory's free quota is ten times larger; the placeholder
// is no one's and is not sent.
QueryList mymemory_query(const QString& text, const QString& target, const QString& contact) {
    QueryList query = {{QStringLiteral("q"), text}, {QStringLiteral("langpair"), "en|" + target}};
    if (contact != QLatin1String(config::PLACEHOLDER_EMAIL))
        query.emplace_back(QStringLiteral("de"), contact);
    return query;
}

// Google's answer: element 0 lists the segments, one per sentence, each [translated, original,
// ...]; the translated parts joined.
QString google_translation(const Json& answer) {
    // Segments are joined without a separator because they carry their own spaces: [[["Hallo
    // ","Hello "],["Welt","World"]]] gives "Hallo Welt". A segment that is no array voids the
    // whole answer, but one whose first element is no string is merely passed over.
    if (!answer.is_array() || answer.empty() || !answer[0].is_array())
        return {};
    QString joined;
    for (const Json& segment : answer[0]) {
        if (!segment.is_array())
            return {};
        if (!segment.empty() && segment[0].is_string())
            joined += to_qstring(segment[0].get_ref<const std::string&>());
    }
    return joined.trimmed();
}

// When its quota is used up or a query is refused, MyMemory still answers 200 and puts its
// notice where the translation belongs; such a notice is no translation.
bool is_mymemory_notice(const Json& answer, const QString& translated) {
    const auto status = answer.find("responseStatus");
    // The status may come as a number or as a string, so both forms of 200 are accepted. A missing
    // or null status proves nothing, and the text's prefix decides.
    if (status != answer.end() && !status->is_null() && *status != 200 && *status != "200")
        return true;
    return translated.startsWith(QLatin1String("MYMEMORY WARNING"));
}

} // namespace

// Codes must match exactly: "pt" is kept, but "pt-BR" is not in the list and gives "zh-CN".
QString translation_target(const QString& lang) {
    static const QStringList own = {"en", "ja", "ko", "fr", "de", "es", "pt", "ru",
                                    "it", "nl", "pl", "tr", "ar", "id", "hi"};
    return own.contains(lang) ? lang : QStringLiteral("zh-CN");
}

TranslateWorker::TranslateWorker(QList<TranslateItem> items, const QString& lang,
                                 Endpoints endpoints, QObject* parent)
    : QObject(parent)
    , _items(std::move(items))
    , _target(translation_target(lang))
    , _endpoints(std::move(endpoints))
    , _pause([] { QThread::msleep(PAUSE_MS); }) {}

TranslateWorker::~TranslateWorker() = default;

void TranslateWorker::set_pause(Pause pause) {
    _pause = std::move(pause);
}

void TranslateWorker::run() {
    run_guarded([this] { _translate_all(); },
                [this](const QString& error) {
                    emit log(QStringLiteral("   ✕ Translation stopped: ") + error);
                });
    // Reached after an error as well, so the session is gone before a receiver of finished reacts.
    _session.reset();
    emit finished();
}

void TranslateWorker::_translate_all() {
    // No proxy, whatever the settings say: an empty proxy also keeps libcurl from taking one
    // out of the environment.
    _session = std::make_unique<ServiceSession>(std::make_unique<Session>(), _endpoints);
    for (const TranslateItem& item : _items) {
        if (_stop_requested)
            break;
        // Blank titles cost no request and no pause, and nothing is reported for them.
        if (item.title.trimmed().isEmpty())
            continue;
        const QString translated = _translate(item.title);
        // A text equal to the title counts as failed, for example when the title is already in the
        // target language.
        if (!translated.isEmpty() && translated != item.title) {
            emit result(item.row, translated);
            emit log(QStringLiteral("   ✓ Translated: ") + cut(item.title, LOG_CHARS) +
                     QStringLiteral(" → ") + cut(translated, LOG_CHARS));
        } else {
            emit log(QStringLiteral("   ✕ Translation failed: ") + cut(item.title, LOG_CHARS));
        }
        // Follows failures too, so that a run of refused requests is spaced out like successful
        // ones.
        _pause();
    }
}

QString TranslateWorker::_translate(const QString& text) {
    const QString google = _try_google_unofficial(text);
    // Only an empty Google result leads to MyMemory; a title handed back unchanged is not empty
    // and ends the attempt.
    return google.isEmpty() ? _try_mymemory(text) : google;
}

QString TranslateWorker::_try_google_unofficial(const QString& text) {
    const QString address = with_query(
        _endpoints.url(QStringLiteral("google_translate"), QStringLiteral("translate_a/single")),
        {{QStringLiteral("client"), QStringLiteral("gtx")},
         {QStringLiteral("sl"), QStringLiteral("auto")},
         {QStringLiteral("tl"), _target},
         {QStringLiteral("dt"), QStringLiteral("t")},
         {QStringLiteral("q"), text}});
    const auto answer =
        _get(address, {{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0")},
                       {QStringLiteral("Accept"), QStringLiteral("application/json")}});
    return answer ? decode_html_entities(google_translation(*answer)) : QString();
}

QString TranslateWorker::_try_mymemory(const QString& text) {
    const QString address =
        with_query(_endpoints.url(QStringLiteral("mymemory"), QStringLiteral("get")),
                   mymemory_query(cut_utf8(text, MYMEMORY_MAX_BYTES), mymemory_target(_target),
                                  _endpoints.contact()));
    const auto answer =
        _get(address, {{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0")}});
    if (!answer || !answer->is_object())
        return {};
    const QString translated = decode_html_entities(
        json_text(answer->value("responseData", Json::object()), "translatedText"));
    // MyMemory's answer may simply repeat the query, perhaps in other letter case, which is
    // treated as no translation.
    if (translated.isEmpty() || translated.compare(text, Qt::CaseInsensitive) == 0 ||
        is_mymemory_notice(*answer, translated))
        return {};
    return translated;
}

std::optional<Json> TranslateWorker::_get(const QString& address, const HeaderList& headers) {
    try {
        const HttpResponse response =
            _session->get(address, {.headers = headers, .timeout_s = TIMEOUT_S});
        if (response.status >= 400)
            return std::nullopt;
        // Stateless makes a sequence cut off at the end of the body an error; otherwise the
        // decoder would keep it waiting for more input. Decoding happens on conversion to QString,
        // so hasError() must be asked after that.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString body = strict(response.body);
        if (strict.hasError())
            return std::nullopt;
        return parse_json(to_std(body));
    } catch (const NetworkError&) {
        return std::nullopt;
    }
}

} // namespace vellumark
