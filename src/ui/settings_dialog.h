// The modal dialog in which the user edits language, theme, output folder, parallel downloads,
// proxy, contact address and the service keys. It reads the settings once, when it is built,
// and changes nothing itself: the caller merges get_values() after the user accepted.
#pragma once

#include "config.h"

#include <QDialog>
#include <QString>

#include <vector>

QT_BEGIN_NAMESPACE
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class QWidget;
QT_END_NAMESPACE

namespace vellumark {

class SettingsDialog : public QDialog {
public:
    SettingsDialog(QString lang, const Settings& current, QWidget* parent = nullptr);

    // The values shown now, texts trimmed: lang, theme, email, out_dir, threads, skip_existing,
    // proxy, link_resolver, proxy_prefix and the keys core_key, s2_key, ncbi_key and
    // openalex_key (an empty key means none).
    Settings get_values() const;

private:
    // A service key: masked unless the user asks to see the keys.
    struct KeyField {
        const char* setting;
        QLineEdit* edit;
    };

    QString _tr(const QString& key) const;
    QWidget* _build_general_page(const SettingsView& current);
    QWidget* _build_network_page(const Settings& current);
    QHBoxLayout* _build_buttons();
    QWidget* _build_folder_row(const QString& folder);
    void _add_library_fields(QVBoxLayout* page, const SettingsView& current);
    void _accept_if_valid();
    void _add_key_field(QVBoxLayout* page, const Settings& current, const char* setting,
                        const char* caption_key, const char* placeholder);
    void _browse_folder();
    void _show_keys(bool visible);

    QString _lang;
    QComboBox* _lang_combo = nullptr;
    QComboBox* _theme_combo = nullptr;
    QLineEdit* _out_dir = nullptr;
    QSpinBox* _threads = nullptr;
    QCheckBox* _skip_existing = nullptr;
    QCheckBox* _source_pause = nullptr;
    QLineEdit* _proxy = nullptr;
    QLineEdit* _email = nullptr;
    QLineEdit* _link_resolver = nullptr;
    QLineEdit* _proxy_prefix = nullptr;
    QLabel* _library_problem = nullptr;
    QTabWidget* _tabs = nullptr;
    std::vector<KeyField> _keys;
    QCheckBox* _show_keys_box = nullptr;
};

} // namespace vellumark
