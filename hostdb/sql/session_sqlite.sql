-- The embedded file's own session objects, beside session.sql: a server
-- converts bound text by the column's type and has its own dictionary.
-- Values of a list arrive as text ("15/03/2026", "1234,5"): converted under
-- the session's formats as the host converts text into DATE and NUMBER.
CREATE TEMP TRIGGER IF NOT EXISTS "TOLVA.TG_CLAUSULA_IN_TEXTO" AFTER INSERT ON "TOLVA.CLAUSULA_IN"
  WHEN typeof(NEW.DATA) = 'text' OR typeof(NEW.NUMERO) = 'text'
BEGIN
  UPDATE "TOLVA.CLAUSULA_IN"
     SET DATA = CASE WHEN typeof(DATA) = 'text' THEN TO_DATE(DATA) ELSE DATA END,
         NUMERO = CASE WHEN typeof(NUMERO) = 'text' THEN TO_NUMBER(NUMERO) ELSE NUMERO END
   WHERE rowid = NEW.rowid;
END;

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
