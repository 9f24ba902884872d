#pragma once
// Prepared pages written straight as PDF, without Qt's paint engine: each
// text run is one string of glyphs of an embedded TrueType subset, placed
// where Qt would place it, and bars, rules and boxes are plain path
// operators. Fonts are read once per process and subset per file.
#include <QString>

namespace report {

class PreparedReport;

// Writes the file and returns true, or returns false without touching the
// path when a page holds what only Qt's writer draws as the screen does (a
// character the font lacks, a font without TrueType outlines, translucent
// colour). Throws rtl::Exception when the file cannot be written.
bool WriteDirectPdf(const PreparedReport &report, const QString &path);

} // namespace report
