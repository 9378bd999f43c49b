// HTML character references in texts that web services hand back (translations carry &#39;,
// &amp;, &eacute;).
#pragma once

#include <QString>

namespace vellumark {

// The text with every character reference decoded once: numeric ones (&#39; &#x27;) and the
// named ones of HTML 4 (&amp; &eacute; &nbsp; ...). Anything that is no valid reference, such
// as a lone "&" or an unknown name, stays as it is.
QString decode_html_entities(const QString& text);

} // namespace vellumark
