/*
 * Tests text lookup, placeholder filling and the translation tables the program ships. The lookup
 * and filling tests run on small tables made here, so their results don't depend on real wording.
 * The table tests compare the shipped tables with the two lists below, which stand for what
 * callers use, and with the English table. They do so through helpers that return readable lines
 * of differences, where an empty list means agreement, and those helpers have a test of their own.
 * A key or placeholder that is added, renamed or dropped therefore has to change here and in each
 * language's table together.
 */
#include "i18n.h"
#include "support/test_utils.h"

#include <vellumark/json.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <algorithm>

using namespace vellumark;

namespace {

// Every key the program looks up; each table must hold exactly these.
const QStringList EXPECTED_KEYS = {"import_dialog",
                                   "import_filter",
                                   "msg_import_err",
                                   "log_importing",
                                   "log_import_unidentified",
                                   "status_importing",
                                   "msg_no_doi_title",
                                   "msg_no_doi",
                                   "pending_text",
                                   "log_starting",
                                   "log_paused",
                                   "log_resumed",
                                   "log_stop_req",
                                   "downloading_text",
                                   "ok_text",
                                   "fail_text",
                                   "status_finished",
                                   "status_no_run",
                                   "status_report_written",
                                   "status_report_failed",
                                   "status_report_open_failed",
                                   "log_done",
                                   "log_stopped",
                                   "status_stopped",
                                   "progress_not_started",
                                   "progress_elapsed",
                                   "progress_left",
                                   "status_clipboard_empty",
                                   "msg_clear_title",
                                   "msg_clear_unexported",
                                   "status_open_failed",
                                   "log_file_saved",
                                   "msg_no_data",
                                   "msg_no_results",
                                   "export_dialog",
                                   "export_filter",
                                   "log_exported",
                                   "log_export_failed",
                                   "retrying_text",
                                   "log_retrying",
                                   "app_title",
                                   "app_subtitle",
                                   "stat_total",
                                   "stat_success",
                                   "stat_failed",
                                   "doi_list",
                                   "doi_hint",
                                   "doi_placeholder",
                                   "btn_paste",
                                   "btn_import",
                                   "btn_clear",
                                   "settings_hint",
                                   "menu_settings_open",
                                   "btn_start",
                                   "btn_pause",
                                   "btn_resume",
                                   "btn_stop",
                                   "progress",
                                   "results",
                                   "col_doi",
                                   "col_status",
                                   "col_source",
                                   "col_file",
                                   "col_title",
                                   "btn_retry_failed",
                                   "menu_download_rest",
                                   "log_download_rest",
                                   "log_last_run_cut_short",
                                   "log_checking_saved_files",
                                   "btn_export",
                                   "btn_open_dir",
                                   "btn_clear_results",
                                   "log",
                                   "status_ready",
                                   "menu_file",
                                   "menu_import",
                                   "menu_export",
                                   "menu_export_ris",
                                   "menu_export_bibtex",
                                   "export_refs_dialog",
                                   "menu_run_report",
                                   "menu_open_dir",
                                   "menu_exit",
                                   "menu_settings",
                                   "menu_plugins",
                                   "menu_lang",
                                   "menu_help",
                                   "menu_help_usage",
                                   "menu_help_sources",
                                   "menu_about",
                                   "menu_theme",
                                   "theme_dark",
                                   "theme_light",
                                   "theme_system",
                                   "menu_edit",
                                   "menu_run",
                                   "menu_select_all",
                                   "menu_deselect",
                                   "menu_copy_dois",
                                   "menu_copy_titles",
                                   "menu_remove_selected",
                                   "menu_remove_failed",
                                   "menu_view",
                                   "menu_view_log",
                                   "menu_view_side",
                                   "menu_view_detail",
                                   "menu_scroll_bottom",
                                   "menu_scroll_top",
                                   "menu_clear_log",
                                   "menu_tools",
                                   "ctx_open_pdf",
                                   "ctx_open_folder",
                                   "ctx_copy_doi",
                                   "ctx_copy_path",
                                   "ctx_copy_title",
                                   "status_copied_dois",
                                   "status_copied_titles",
                                   "ctx_search_scholar",
                                   "ctx_search_pubmed",
                                   "ctx_open_doi",
                                   "ctx_open_library",
                                   "status_library_not_opened",
                                   "ctx_translate_title",
                                   "ctx_translate_all",
                                   "ctx_restore_title",
                                   "ctx_restore_all_titles",
                                   "status_restored_titles",
                                   "status_restored_all_titles",
                                   "tip_title_translation",
                                   "ctx_retry_one",
                                   "menu_open_log_dir",
                                   "menu_export_failed",
                                   "msg_no_failed",
                                   "export_failed_title",
                                   "export_failed_filter",
                                   "status_failed_exported",
                                   "status_write_failed",
                                   "status_no_out_dir",
                                   "menu_check_update",
                                   "msg_not_found",
                                   "msg_not_found_body",
                                   "log_ctx_copy",
                                   "log_ctx_copy_all",
                                   "log_ctx_select_all",
                                   "log_ctx_save",
                                   "log_ctx_clear",
                                   "log_copied",
                                   "log_save_title",
                                   "text_filter",
                                   "log_saved",
                                   "log_save_failed",
                                   "ctx_add_attachment",
                                   "ctx_remove",
                                   "about_version",
                                   "about_desc",
                                   "about_license",
                                   "about_close",
                                   "usage_title",
                                   "usage_content",
                                   "sources_title",
                                   "sources_content",
                                   "language_lbl",
                                   "save_folder",
                                   "parallel",
                                   "tab_general",
                                   "proxy_lbl",
                                   "link_resolver_lbl",
                                   "proxy_prefix_lbl",
                                   "msg_link_resolver_invalid",
                                   "msg_proxy_prefix_invalid",
                                   "msg_proxy_prefix_no_target",
                                   "email_lbl",
                                   "email_ask_title",
                                   "email_ask_text",
                                   "email_ask_field",
                                   "email_ask_not_now",
                                   "core_key_lbl",
                                   "s2_key_lbl",
                                   "ncbi_key_lbl",
                                   "openalex_key_lbl",
                                   "show_keys",
                                   "tab_network",
                                   "btn_ok",
                                   "btn_cancel",
                                   "browse_dialog",
                                   "detail_panel_title",
                                   "detail_dl_citations",
                                   "detail_no_doi_refs",
                                   "detail_empty",
                                   "detail_loading",
                                   "detail_fetch_error",
                                   "detail_authors",
                                   "detail_journal",
                                   "detail_year",
                                   "detail_vol",
                                   "detail_publisher",
                                   "detail_type",
                                   "detail_issn",
                                   "detail_subjects",
                                   "detail_doi",
                                   "detail_run_facts",
                                   "failure_category_label",
                                   "failure_last_reasons",
                                   "failure_no_oa_copy",
                                   "failure_not_retrievable",
                                   "failure_unreachable",
                                   "failure_title_not_found",
                                   "failure_not_started",
                                   "copy_oa_status",
                                   "copy_version",
                                   "copy_license",
                                   "copy_host_type",
                                   "copy_unknown",
                                   "copy_fact_from",
                                   "detail_abstract",
                                   "detail_references",
                                   "detail_with_doi",
                                   "detail_more_refs",
                                   "detail_open_pdf",
                                   "detail_local_heading",
                                   "detail_local_found",
                                   "detail_local_doi",
                                   "detail_local_none",
                                   "detail_untitled",
                                   "detail_cited",
                                   "pdf_filter",
                                   "status_citations_added",
                                   "menu_translate_titles",
                                   "status_translating",
                                   "msg_no_titles",
                                   "plugins_title",
                                   "plugin_tab_info",
                                   "plugin_tab_settings",
                                   "plugins_name",
                                   "plugins_version",
                                   "plugins_author",
                                   "plugins_description",
                                   "plugins_status",
                                   "enable",
                                   "disable",
                                   "enabled",
                                   "disabled",
                                   "plugins_uninstall",
                                   "plugin_no_settings",
                                   "plugins_manage",
                                   "plugins_installed",
                                   "plugin_disabled",
                                   "plugin_enabled",
                                   "success",
                                   "error",
                                   "confirm",
                                   "plugins_select_file",
                                   "plugins_install",
                                   "plugin_filter",
                                   "plugin_install_failed",
                                   "plugin_uninstall_failed",
                                   "plugin_settings_unshown",
                                   "plugin_settings_not_saved",
                                   "close",
                                   "log_email_placeholder",
                                   "msg_run_not_started",
                                   "msg_run_not_started_body",
                                   "msg_settings_title",
                                   "msg_settings_unusable",
                                   "msg_settings_problems",
                                   "msg_settings_not_saved",
                                   "skip_existing_lbl",
                                   "source_pause_lbl",
                                   "tip_verification",
                                   "log_unverified"};

// The placeholders that callers fill; every language must use exactly these names.
const QHash<QString, QStringList> EXPECTED_PLACEHOLDERS = {
    {"log_importing", {"file", "format", "n"}},
    {"log_import_unidentified", {"n", "names"}},
    {"status_importing", {"done", "file", "total"}},
    {"log_starting", {"n"}},
    {"status_finished", {"bad", "ok", "path"}},
    {"status_report_written", {"path"}},
    {"status_report_failed", {"error"}},
    {"status_report_open_failed", {"path"}},
    {"log_done", {"bad", "ok"}},
    {"log_stopped", {"bad", "left", "ok"}},
    {"status_stopped", {"bad", "left", "ok", "path"}},
    {"progress_not_started", {"n"}},
    {"progress_elapsed", {"time"}},
    {"progress_left", {"time"}},
    {"msg_clear_unexported", {"n"}},
    {"status_open_failed", {"target"}},
    {"log_file_saved", {"path"}},
    {"msg_run_not_started_body", {"error"}},
    {"msg_settings_unusable", {"error", "path"}},
    {"msg_settings_problems", {"path", "problems"}},
    {"msg_settings_not_saved", {"error", "path"}},
    {"detail_more_refs", {"n"}},
    {"detail_cited", {"n"}},
    {"detail_local_found", {"n"}},
    {"detail_local_doi", {"n"}},
    {"log_exported", {"path"}},
    {"log_saved", {"path"}},
    {"log_save_failed", {"error", "path"}},
    {"status_failed_exported", {"n", "path"}},
    {"status_write_failed", {"error", "path"}},
    {"status_copied_dois", {"n"}},
    {"status_copied_titles", {"n"}},
    {"status_restored_titles", {"n"}},
    {"status_restored_all_titles", {"n"}},
    {"tip_title_translation", {"original", "translated"}},
    {"status_translating", {"n"}},
    {"plugin_install_failed", {"error"}},
    {"plugin_uninstall_failed", {"error"}},
    {"plugin_settings_unshown", {"error"}},
    {"plugin_settings_not_saved", {"error"}},
    {"log_export_failed", {"error", "path"}},
    {"log_retrying", {"n"}},
    {"log_download_rest", {"n"}},
    {"log_last_run_cut_short", {"started", "lines", "succeeded", "failed", "not_reached"}},
    {"log_checking_saved_files", {"n"}},
    {"status_library_not_opened", {"doi"}},
    {"msg_not_found_body", {"d"}},
    {"status_citations_added", {"n", "total"}},
    {"about_version", {"version"}},
    {"tip_verification", {"result"}},
    {"copy_fact_from", {"from", "value"}},
    {"log_unverified", {"file"}},
};

// The list is taken by value, so the caller's list keeps its order. Sorting makes the difference
// lines come out in a fixed order, which the tests that compare whole lists of lines rely on.
QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

QStringList sorted_keys(const TransTable& table) {
    return sorted(table.keys());
}

// What a table lacks and holds beyond the reference, as readable lines.
QStringList key_differences(const TransTable& table, const TransTable& reference) {
    // Missing keys are listed before extra ones, each group in sorted order. A table with a, b and
    // d against a reference with a, b and c gives "missing c", then "extra d". Texts are not
    // looked at, so a reference may hold any value under its keys.
    QStringList lines;
    for (const QString& key : sorted_keys(reference)) {
        if (!table.contains(key))
            lines << QStringLiteral("missing ") + key;
    }
    for (const QString& key : sorted_keys(table)) {
        if (!reference.contains(key))
            lines << QStringLiteral("extra ") + key;
    }
    return lines;
}

// Keeps three cases apart in the message: names are shown in text order with repeats, as in "[n]",
// a text without placeholders shows as "[]", and an empty optional means the braces could not be
// read at all.
QString describe_names(const std::optional<QStringList>& names) {
    return names ? QStringLiteral("[") + names->join(u',') + u']'
                 : QStringLiteral("malformed braces");
}

// Keys whose placeholder names (as a set, order free) differ from the reference's.
QStringList placeholder_differences(const TransTable& table, const TransTable& reference) {
    QStringList lines;
    for (const QString& key : sorted_keys(reference)) {
        // A key the table lacks is left to key_differences, and a key found just in the table is
        // never visited here. This check is complete only when both helpers are run on the same
        // pair of tables.
        if (!table.contains(key))
            continue;
        const auto want = placeholder_names(reference[key]);
        const auto got = placeholder_names(table[key]);
        // Turning names into a set drops order and repeats, since a translation may need another
        // word order or say a value twice. "{ok}/{bad}" and "{bad} / {ok}" count as equal, and so
        // do "{n}" and "{n} and {n}". An unreadable text stays an empty optional, so it is not
        // confused with a text that has no placeholders.
        const auto as_set = [](const std::optional<QStringList>& names) {
            return names ? std::optional(QSet<QString>(names->begin(), names->end()))
                         : std::nullopt;
        };
        // Malformed braces on either side are reported before the sets are compared. Without the
        // first two conditions, two malformed texts would compare equal as empty optionals and go
        // unreported, which matters when a table is compared with itself.
        if (!want || !got || as_set(want) != as_set(got))
            lines << key + QStringLiteral(": expected ") + describe_names(want) +
                         QStringLiteral(", got ") + describe_names(got);
    }
    return lines;
}

// Keys written twice in one JSON file; a plain parse would silently keep the last one.
QStringList duplicate_keys(const QByteArray& json) {
    // A key's first appearance goes into seen, and each later one into duplicates, so a key
    // written three times is listed twice. The parser callback has to collect them, because the
    // finished document holds one entry per key and no longer shows the repeat.
    QStringList seen;
    QStringList duplicates;
    const Json document = Json::parse(
        json.cbegin(), json.cend(),
        [&](int depth, Json::parse_event_t event, Json& parsed) {
            // Depth 1 is the inside of the outermost object. Keys of nested objects come with a
            // greater depth and are skipped, so the same name at two levels is no duplicate.
            if (depth == 1 && event == Json::parse_event_t::key) {
                const QString key = to_qstring(parsed.get<std::string>());
                (seen.contains(key) ? duplicates : seen) << key;
            }
            // Returning true keeps what was parsed. The callback is there to watch the keys, not
            // to filter the document.
            return true;
        },
        false);
    // The last argument of the parse call turns exceptions off, so a syntax error shows up as a
    // discarded document. Returning one line of text makes the caller's check for an empty list
    // fail, where returning nothing would pass a broken file. Any duplicates gathered before the
    // error are dropped.
    if (document.is_discarded())
        return {QStringLiteral("(not valid JSON)")};
    return duplicates;
}

// Puts the language code before the lines, as in "fr: missing c; extra d", so that a failure
// inside a loop over languages says which table is meant.
std::string lines_message(const QString& lang, const QStringList& lines) {
    return to_std(lang + QStringLiteral(": ") + lines.join(QStringLiteral("; ")));
}

// The tables overlap in one key and differ in the others, so the text that comes back shows which
// table answered. Japanese holds just "greet", which leaves gaps to be filled from English, and no
// table has "pending_text", which forces the default or the key.
const TransTables SMALL_TABLES = {
    {"zh", {{"greet", "你好"}, {"only_zh", "仅中文"}}},
    {"en", {{"greet", "Hello"}, {"only_en", "Only English"}}},
    {"ja", {{"greet", "こんにちは"}}},
};

} // namespace

TEST(I18nLookup, FallsBackFromLanguageToEnglishToDefaultToKey) {
    struct Case {
        QString lang, key;
        TrArgs args;
        QString expected;
    };
    // The order for a language with a table is its own text, English, the caller's default, then
    // the key itself. Without a table, Chinese is read first and English second: "xx" with
    // "only_en" misses in Chinese and ends at "Only English". The default comes after English, so
    // in the last row "Fallback" is passed over.
    const std::vector<Case> cases = {
        {"ja", "greet", {}, "こんにちは"},
        {"xx", "greet", {}, "你好"}, // a language without a table reads Chinese, not English
        {"", "greet", {}, "你好"},
        {"xx", "only_en", {}, "Only English"},
        {"ja", "only_en", {}, "Only English"},
        {"ja", "only_zh", {}, "only_zh"}, // Chinese is no fallback for a language with a table
        {"en", "pending_text", {}, "pending_text"},
        {"en", "pending_text", {{"default", "Pending"}}, "Pending"},
        {"ja", "greet", {{"default", "Fallback"}}, "こんにちは"},
        {"ja", "only_en", {{"default", "Fallback"}}, "Only English"},
    };
    // The failure message names the language and the key, since the rows run in one loop without a
    // trace of their own.
    for (const Case& c : cases)
        EXPECT_EQ(t(SMALL_TABLES, c.lang, c.key, c.args), c.expected)
            << to_std(c.lang + u'/' + c.key);
}

TEST(I18nLookup, FallbacksSurviveMissingReferenceTables) {
    // With neither Chinese nor English present, "xx" must not borrow the Japanese text although it
    // is the sole table there. It ends at the key. The second check shows that the default still
    // works when English is gone, and the third that a set of no tables at all is accepted.
    const TransTables only_japanese = {{"ja", {{"greet", "こんにちは"}}}};
    EXPECT_EQ(t(only_japanese, "xx", "greet"), "greet");
    EXPECT_EQ(t(only_japanese, "ja", "other", {{"default", "Other"}}), "Other");
    EXPECT_EQ(t(TransTables{}, "en", "greet"), "greet");
}

TEST(I18nPlaceholders, FillsAllOrNothing) {
    struct Case {
        QString text;
        TrArgs args;
        QString expected;
    };
    // A text is filled completely or returned unchanged: with just ok given, "{ok} ok, {bad} bad"
    // keeps both placeholders. The name "default" is reserved for the fallback text, so it neither
    // fills "{default}" nor counts as a value. In "{{{n}}}" the outer pairs become single braces
    // around the filled 7, giving "{7}". The value 10000000000 does not fit in 32 bits, so that
    // row shows that wide integers are kept whole.
    const std::vector<Case> cases = {
        {"Imported {n} entries", {{"n", 12}}, "Imported 12 entries"},
        {"{n}", {{"n", -3}}, "-3"},
        {"{n}", {{"n", qint64(10000000000)}}, "10000000000"},
        {"{n} and {n}", {{"n", 2}}, "2 and 2"},
        {"{ok} ok, {bad} bad", {{"ok", 3}, {"bad", 4}}, "3 ok, 4 bad"},
        {"{ok} ok, {bad} bad", {{"ok", 3}}, "{ok} ok, {bad} bad"},
        {"{ok} ok, {bad} bad", {}, "{ok} ok, {bad} bad"},
        {"{ok} ok, {bad} bad", {{"default", "x"}}, "{ok} ok, {bad} bad"},
        {"{path}", {{"path", "C:/a {n} }"}, {"n", 1}}, "C:/a {n} }"}, // values are not re-read
        {"{name} 日本", {{"name", "Zoë"}}, "Zoë 日本"},
        // Doubled braces are literal once anything is filled; left alone otherwise.
        {"{{n}} stays, {n} goes", {{"n", 5}}, "{n} stays, 5 goes"},
        {"{{{n}}}", {{"n", 7}}, "{7}"},
        {"{{literal}}", {{"n", 1}}, "{literal}"},
        {"{{literal}}", {}, "{{literal}}"},
        // Malformed braces leave the text as it is.
        {"{n} and }", {{"n", 1}}, "{n} and }"},
        {"} {n}", {{"n", 1}}, "} {n}"},
        {"{n", {{"n", 1}}, "{n"},
        {"{a{n}}", {{"n", 1}, {"a", 2}}, "{a{n}}"},
        {"{}", {{"n", 1}}, "{}"},
        {"{default}", {{"default", "d"}, {"n", 1}}, "{default}"},
    };
    for (const Case& c : cases) {
        // Each row gets a table of its own with one English text, so the lookup finds it directly
        // and a mismatch can come only from the filling. The row's text is printed on failure to
        // tell the rows apart.
        const TransTables tables = {{"en", {{"k", c.text}}}};
        EXPECT_EQ(t(tables, "en", "k", c.args), c.expected) << to_std(c.text);
    }
}

TEST(I18nPlaceholders, DefaultTextIsFilledToo) {
    // The key is in none of the small tables, so the default is used, and it goes through the same
    // filling as a table text: "{n} rows" with 4 becomes "4 rows". The default may therefore carry
    // placeholders under the same names as the table text.
    EXPECT_EQ(t(SMALL_TABLES, "en", "missing", {{"default", "{n} rows"}, {"n", 4}}), "4 rows");
}

TEST(I18nPlaceholders, NamesInOrderOrNothingWhenMalformed) {
    // Names come back in text order with repeats kept, and the doubled braces around x are
    // literal, so x is not a name. The comparison helper above relies on this and removes repeats
    // itself.
    EXPECT_EQ(placeholder_names("{ok} of {bad} {{x}} {ok}"), QStringList({"ok", "bad", "ok"}));
    // An empty list and an empty optional mean different things: the first is a well-formed text
    // with nothing to fill, the second a text whose braces don't match. Callers have to test for
    // the optional before they use the list.
    EXPECT_EQ(placeholder_names("no braces"), QStringList());
    EXPECT_EQ(placeholder_names("a } b"), std::nullopt);
    EXPECT_EQ(placeholder_names("{open"), std::nullopt);
    // A missing value for b makes the whole result an empty optional, even though a could be
    // filled. The function reports the failure this way, while t returns the unfilled text in that
    // case. The next line gives both values, a number and a string, and gets "1x".
    EXPECT_EQ(format_named("{a}{b}", {{"a", 1}}), std::nullopt);
    EXPECT_EQ(format_named("{a}{b}", {{"a", 1}, {"b", "x"}}), QString("1x"));
}

TEST(I18nLanguages, SixteenInMenuOrderWithOwnNames) {
    // The order is part of the check, so moving a language in the menu list has to be repeated
    // here. The codes matter beyond this test: the table tests below use them to pick a table and
    // to build the name of the locale file, so a new entry needs both.
    const std::vector<std::pair<QString, QString>> expected = {
        {"zh", "中文"},     {"en", "English"},    {"ja", "日本語"},    {"ko", "한국어"},
        {"fr", "Français"}, {"de", "Deutsch"},    {"es", "Español"},   {"pt", "Português"},
        {"ru", "Русский"},  {"ar", "العربية"},    {"id", "Indonesia"}, {"tr", "Türkçe"},
        {"it", "Italiano"}, {"nl", "Nederlands"}, {"pl", "Polski"},    {"hi", "हिन्दी"}};
    // The sizes must agree before the loop, which indexes LANG_NAMES() by positions of the
    // expected list and would run past the end of a shorter one.
    ASSERT_EQ(LANG_NAMES().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(LANG_NAMES()[i].code, expected[i].first) << i;
        EXPECT_EQ(LANG_NAMES()[i].name, expected[i].second) << i;
    }
}

TEST(I18nTableChecks, CatchMissingKeysAndChangedPlaceholders) {
    const TransTable reference = {{"a", "{n} files"}, {"b", "{ok}/{bad}"}, {"c", "C"}};
    // Holds one example of each kind of difference: a has a renamed placeholder, b just a changed
    // order, c is missing and d is extra. The key check must report c and d, and the placeholder
    // check a alone, because b matches as a set and c is skipped.
    const TransTable broken = {{"a", "{count} fichiers"}, {"b", "{bad} / {ok}"}, {"d", "D"}};
    EXPECT_EQ(key_differences(broken, reference), QStringList({"missing c", "extra d"}));
    EXPECT_EQ(placeholder_differences(broken, reference),
              QStringList({"a: expected [n], got [count]"}));
    // This table holds just a, so b and c are skipped and the unclosed brace is the sole line
    // expected.
    EXPECT_EQ(placeholder_differences({{"a", "{n files"}}, reference),
              QStringList({"a: expected [n], got malformed braces"}));
    // The "a" inside "b" lies one level deeper and doesn't count. The second "a" at the top level
    // does, so it is listed once.
    EXPECT_EQ(duplicate_keys(R"({"a": "x", "b": {"a": 1}, "a": "y"})"), QStringList({"a"}));
}

TEST(I18nTables, EnglishHoldsExactlyTheKeysTheProgramLooksUp) {
    // A repeated entry would vanish in the expected table built below, yet still count in
    // EXPECTED_KEYS.size(), which the next test compares with the size of the English table.
    // Stopping here names the real cause.
    ASSERT_EQ(QSet<QString>(EXPECTED_KEYS.begin(), EXPECTED_KEYS.end()).size(),
              EXPECTED_KEYS.size()); // no key listed twice
    // Stands in as the reference for key_differences, which reads keys and never texts, so each
    // key is simply stored as its own value.
    TransTable expected;
    for (const QString& key : EXPECTED_KEYS)
        expected.insert(key, key);
    // value() gives an empty table if English is absent, so that case shows up as a "missing" line
    // for each key rather than as a crash.
    const QStringList differences = key_differences(TRANS().value("en"), expected);
    EXPECT_TRUE(differences.isEmpty()) << lines_message("en", differences);
}

TEST(I18nTables, EveryLanguageHasEnglishKeysAndPlaceholders) {
    const TransTable& english = TRANS()["en"];
    // English is the yardstick for the loop, so its size is checked first. Against an empty or
    // cut-down English table, the other languages would be measured by the wrong set of keys.
    ASSERT_EQ(english.size(), EXPECTED_KEYS.size());
    // English is in this list too and is compared with itself. That is not wasted:
    // placeholder_differences reports malformed braces even when both sides are the same text.
    for (const LanguageName& language : LANG_NAMES()) {
        const TransTable& table = TRANS()[language.code];
        const QStringList differences = key_differences(table, english);
        EXPECT_TRUE(differences.isEmpty()) << lines_message(language.code, differences);
        // Run after the key check because it passes over keys the table lacks. Both use EXPECT, so
        // one faulty language doesn't hide the findings for the next.
        const QStringList changed = placeholder_differences(table, english);
        EXPECT_TRUE(changed.isEmpty()) << lines_message(language.code, changed);
    }
}

TEST(I18nTables, EveryTextIsNonEmptyWithTheCallersPlaceholders) {
    // Builds a reference from what callers fill in, not from English. If a placeholder were
    // renamed in all the tables at once, the comparison with English would still pass, and this
    // one would fail.
    TransTable expected_names;
    for (const QString& key : EXPECTED_KEYS) {
        // A key without an entry in EXPECTED_PLACEHOLDERS gives an empty list, which here means
        // that its text must have no placeholders. A text that gains one has to be entered there,
        // or this test fails.
        const QStringList names = EXPECTED_PLACEHOLDERS.value(key);
        // Joining with "}{" and adding the outer braces turns bad, ok, path into
        // "{bad}{ok}{path}", which placeholder_names can read back. The empty list is handled
        // apart because it would otherwise become "{}" and not a text free of placeholders.
        expected_names.insert(key, names.isEmpty() ? QString() : u'{' + names.join("}{") + u'}');
    }
    for (const LanguageName& language : LANG_NAMES()) {
        const TransTable& table = TRANS()[language.code];
        const QStringList differences = placeholder_differences(table, expected_names);
        EXPECT_TRUE(differences.isEmpty()) << lines_message(language.code, differences);
        // The placeholder check can't see a blank text: where no names are expected, an empty
        // string agrees with the reference. Trimming also catches texts made of nothing but spaces
        // or line breaks.
        QStringList empty;
        for (const QString& key : sorted_keys(table)) {
            if (table[key].trimmed().isEmpty())
                empty << key;
        }
        EXPECT_TRUE(empty.isEmpty()) << lines_message(language.code, empty);
    }
}

TEST(I18nTables, NoFileWritesAKeyTwice) {
    for (const LanguageName& language : LANG_NAMES()) {
        // Reads the file itself from the Qt resources, because a loaded table holds one text per
        // key and can't show that the file had two. The name follows from the language code, as in
        // ":/locale/de.json".
        QFile file(QStringLiteral(":/locale/%1.json").arg(language.code));
        // A file that can't be opened ends the test here. Reading on would hand an empty text to
        // duplicate_keys, which would call it invalid JSON and hide the real cause.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << to_std(language.code);
        const QStringList duplicates = duplicate_keys(file.readAll());
        EXPECT_TRUE(duplicates.isEmpty()) << lines_message(language.code, duplicates);
    }
}

TEST(I18nTables, LookupReadsTheShippedTables) {
    // This form of t takes no tables and is compared with TRANS(). There is no table for "xx", so
    // the Chinese text is expected, as in the small tables.
    EXPECT_EQ(t("xx", "status_ready"), TRANS()["zh"]["status_ready"]);
    // Makes the check above meaningful: if the Chinese and English texts were the same, it could
    // not tell which table had answered.
    EXPECT_NE(t("xx", "status_ready"), TRANS()["en"]["status_ready"]);
    EXPECT_EQ(t("de", "btn_start"), TRANS()["de"]["btn_start"]);
    const QString imported =
        t("en", "log_importing", {{"n", 12}, {"file", "'a.ris'"}, {"format", "ris"}});
    // Looks for the number and for the absence of an opening brace, not for the full sentence, so
    // the English wording can change freely. A brace left over would mean that the text came back
    // unfilled.
    EXPECT_TRUE(imported.contains("12") && !imported.contains(u'{')) << to_std(imported);
    // The text needs bad, ok and path, and just ok is given, so the table's text must come back
    // untouched. This is the all-or-nothing rule applied to a shipped text.
    EXPECT_EQ(t("en", "status_finished", {{"ok", 1}}), TRANS()["en"]["status_finished"]);
    EXPECT_EQ(t("fr", "no_such_key", {{"default", "Pending"}}), "Pending");
}
