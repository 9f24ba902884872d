-- The embedded file's own session objects, beside session.sql: a server
-- has its own dictionary.
-- The dictionary of every schema object, main file and this connection's own.
CREATE TEMP VIEW IF NOT EXISTS ALL_TAB_COLUMNS AS
  SELECT substr(m.name, 1, instr(m.name, '.') - 1) AS OWNER,
         substr(m.name, instr(m.name, '.') + 1) AS TABLE_NAME,
         c.name AS COLUMN_NAME,
         CASE WHEN instr(c.type, '(') > 0 THEN substr(c.type, 1, instr(c.type, '(') - 1) ELSE c.type END AS DATA_TYPE,
         CASE WHEN instr(c.type, '(') > 0
                THEN CAST(substr(c.type, instr(c.type, '(') + 1, length(c.type) - instr(c.type, '(') - 1) AS INTEGER)
              WHEN c.type = 'NUMBER' THEN 22
              WHEN c.type = 'DATE' THEN 7
              ELSE 4000 END AS DATA_LENGTH,
         CASE WHEN c."notnull" THEN 'N' ELSE 'Y' END AS NULLABLE,
         c.cid + 1 AS COLUMN_ID
    FROM (SELECT name, 'main' AS db FROM main.sqlite_schema WHERE type IN ('table', 'view')
          UNION ALL
          SELECT name, 'temp' FROM temp.sqlite_schema WHERE type IN ('table', 'view')) m
    JOIN pragma_table_info(m.name, m.db) c
   WHERE instr(m.name, '.') > 0 AND m.name NOT LIKE 'SYS.%';
