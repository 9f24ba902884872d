# cmake -DOUTPUT=<file.cpp> -DSOURCE=<file.sql> -DNAME=<constant> -P EmbedSql.cmake
# Writes the SQL file as a raw string literal db::detail::<NAME>.
file(READ "${SOURCE}" text)
set(body "// Generated from ${SOURCE} by EmbedSql.cmake; do not edit.\n#include \"platform/db/EmbeddedSql.h\"\n\nnamespace db::detail {\n\nconst char *const ${NAME} = R\"platformsql(${text})platformsql\";\n\n} // namespace db::detail\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
