// What may be taken as a DOI, wherever it comes from: an input line, a title search's answer, a
// reference list, a plug-in's chain. A DOI chooses the saved file's name and reaches the logs, so
// one that carries control characters or is no DOI at all is refused, never repaired.
#pragma once

#include <QString>

namespace vellumark {

// Why the text cannot be used as a DOI, or an empty text when it can: "10.", a registrant of
// digits (with any "."-separated parts), "/" (or "\"), a non-empty suffix, and no control
// character anywhere.
QString doi_problem(const QString& doi);

} // namespace vellumark
