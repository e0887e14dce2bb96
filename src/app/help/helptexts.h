#pragma once

#include <QString>

// The fixed words of the help windows. Every line ends with a carriage return
// and a line feed, the last one included, and keeps its blanks: the boxes show
// the text exactly as it was typed.
namespace help {

// The instructions of Game Info (968 characters).
QString instructions();
// The terms beside them (337 characters).
QString terms();
// The credit note of About.
QString about();

} // namespace help
