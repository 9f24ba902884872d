#pragma once
// The folder of this test program's own files (rendered screens, workbooks,
// copies): a temporary folder made when the program starts and removed when
// it ends. TMPDIR points at it as well, so whatever the code under test
// writes to "the temporary folder" stays inside it too. MODULE_TEST_KEEP=1
// in the environment keeps the folder and names it, to look at the pictures.
#include <QString>

namespace testsupport {

// With a trailing '/'.
QString TestDir();
// A path under TestDir(); the folders it names are created.
QString TestFile(const QString &relative);

} // namespace testsupport
