# cmake -DOUTPUT=<file.cpp> -DSOURCES=<a.sql;b.sql> -P EmbedSql.cmake
# Writes the SQL files as raw string literals of hostdb::detail::EmbeddedSqlFiles().
set(body "// Generated from hostdb/sql by EmbedSql.cmake; do not edit.\n#include \"hostdb/EmbeddedSql.h\"\n\nnamespace hostdb::detail {\n\nconst std::vector<EmbeddedFile> &EmbeddedSqlFiles()\n{\n    static const std::vector<EmbeddedFile> files = {\n")
foreach(src IN LISTS SOURCES)
  get_filename_component(name "${src}" NAME)
  file(READ "${src}" text)
  string(APPEND body "        {\"${name}\", R\"hostdbsql(${text})hostdbsql\"},\n")
endforeach()
string(APPEND body "    };\n    return files;\n}\n\n} // namespace hostdb::detail\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
