CREATE SCHEMA IF NOT EXISTS oracompat;

CREATE OR REPLACE VIEW oracompat.dual AS SELECT 'X'::varchar(1) AS dummy;
-- DUAL keeps its one row: an update touches it and counts one (UPDATE DUAL
-- SET DUMMY = DUMMY stands in where a statement must change exactly one
-- row), a row added or taken away is refused as the embedded file refuses it.
CREATE OR REPLACE FUNCTION oracompat.dual_write() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE' THEN
    RETURN NEW;
  END IF;
  RAISE EXCEPTION 'ORA-01031: insufficient privileges';
END
$$;
CREATE OR REPLACE TRIGGER dual_write INSTEAD OF INSERT OR UPDATE OR DELETE ON oracompat.dual
  FOR EACH ROW EXECUTE FUNCTION oracompat.dual_write();

-- Session values the engine may set (SET tolva.x = ...); the server's own
-- values otherwise.
CREATE OR REPLACE FUNCTION oracompat.setting(name text, fallback text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT coalesce(nullif(current_setting(name, true), ''), fallback) $$;

-- SYSDATE: the statement's time on the server, to the second; a test clock
-- when tolva.server_clock holds one.
CREATE OR REPLACE FUNCTION oracompat.sysdate() RETURNS timestamp
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('tolva.server_clock', true), '')::timestamp,
                  date_trunc('second', statement_timestamp()::timestamp))
$$;
CREATE OR REPLACE FUNCTION oracompat.sysuser() RETURNS text
LANGUAGE sql STABLE AS $$ SELECT upper(oracompat.setting('tolva.user_name', session_user::text)) $$;
CREATE OR REPLACE FUNCTION oracompat.sysuid() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('tolva.user_id', true), '')::numeric,
                  (SELECT oid::bigint::numeric FROM pg_catalog.pg_roles WHERE rolname = session_user))
$$;

-- Oracle's date arithmetic on timestamp: days as numbers, to the second.
CREATE OR REPLACE FUNCTION oracompat.add_days(timestamp, numeric) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT $1 OPERATOR(pg_catalog.+) make_interval(secs => round($2 OPERATOR(pg_catalog.*) 86400)::double precision)
$$;
CREATE OR REPLACE FUNCTION oracompat.add_days(numeric, timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT oracompat.add_days($2, $1) $$;
CREATE OR REPLACE FUNCTION oracompat.sub_days(timestamp, numeric) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT oracompat.add_days($1, OPERATOR(pg_catalog.-) $2) $$;
CREATE OR REPLACE FUNCTION oracompat.days_between(timestamp, timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT extract(epoch FROM ($1 OPERATOR(pg_catalog.-) $2)) OPERATOR(pg_catalog./) 86400
$$;
-- Numbers of days since 1899-12-30 written into DATE columns (the stand-in's
-- plain statements and scripts) become the timestamp they stand for.
-- Oracle's refusal of a value, raised where an expression of the type of
-- `kind` finds it (the text is Oracle's own, which the error translation
-- reads).
CREATE OR REPLACE FUNCTION oracompat.refuse(problem text, kind anyelement) RETURNS anyelement
LANGUAGE plpgsql VOLATILE AS $$ BEGIN RAISE EXCEPTION '%', problem; END $$;
-- The refusals of the checks of the module's DATE and NUMBER columns, for
-- a value outside what Oracle's types hold.
CREATE OR REPLACE FUNCTION oracompat.refuse_date(value timestamp) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
END
$$;
CREATE OR REPLACE FUNCTION oracompat.refuse_number(value numeric) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF value = 'NaN' THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
  END IF;
  RAISE EXCEPTION 'ORA-01426: numeric overflow';
END
$$;
-- A DATE holds the years 1 to 9999 (01/01/0001 is day -693593).
CREATE OR REPLACE FUNCTION oracompat.days_to_timestamp(numeric) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN $1 OPERATOR(pg_catalog.>=) -693593 AND $1 OPERATOR(pg_catalog.<) 2958466
              THEN oracompat.add_days(timestamp '1899-12-30', $1)
              ELSE oracompat.refuse('ORA-01841: (full) year must be between -4713 and +9999, and not be 0', NULL::timestamp) END
$$;
CREATE OR REPLACE FUNCTION oracompat.days_to_timestamp(double precision) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN $1 OPERATOR(pg_catalog.>=) -693593 AND $1 OPERATOR(pg_catalog.<) 2958466
              THEN oracompat.days_to_timestamp($1::numeric)
              ELSE oracompat.refuse('ORA-01841: (full) year must be between -4713 and +9999, and not be 0', NULL::timestamp) END
$$;
CREATE OR REPLACE FUNCTION oracompat.days_to_timestamp(integer) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT oracompat.days_to_timestamp($1::numeric) $$;
CREATE OR REPLACE FUNCTION oracompat.days_to_timestamp(bigint) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT oracompat.days_to_timestamp($1::numeric) $$;

DO $$
DECLARE
  ts oid := 'timestamp'::regtype;
  num oid := 'numeric'::regtype;
  ns oid := 'oracompat'::regnamespace;
  t text;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprnamespace = ns AND oprname = '+' AND oprleft = ts AND oprright = num) THEN
    CREATE OPERATOR oracompat.+ (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = oracompat.add_days);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprnamespace = ns AND oprname = '+' AND oprleft = num AND oprright = ts) THEN
    CREATE OPERATOR oracompat.+ (LEFTARG = numeric, RIGHTARG = timestamp, FUNCTION = oracompat.add_days);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprnamespace = ns AND oprname = '-' AND oprleft = ts AND oprright = num) THEN
    CREATE OPERATOR oracompat.- (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = oracompat.sub_days);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprnamespace = ns AND oprname = '-' AND oprleft = ts AND oprright = ts) THEN
    CREATE OPERATOR oracompat.- (LEFTARG = timestamp, RIGHTARG = timestamp, FUNCTION = oracompat.days_between);
  END IF;
  FOREACH t IN ARRAY ARRAY['numeric', 'double precision', 'integer', 'bigint'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_cast WHERE castsource = t::regtype AND casttarget = ts) THEN
      EXECUTE format('CREATE CAST (%s AS timestamp) WITH FUNCTION oracompat.days_to_timestamp(%s) AS ASSIGNMENT', t, t);
    END IF;
  END LOOP;
END
$$;

-- Text as Oracle converts a value implicitly: numbers with the session's
-- decimal sign, dates in the session's date format.
CREATE OR REPLACE FUNCTION oracompat.txt(text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT $1 $$;
CREATE OR REPLACE FUNCTION oracompat.txt(numeric) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT pg_catalog.translate(trim_scale($1)::text, '.',
                              pg_catalog.substr(oracompat.setting('tolva.nls_numeric_characters', ',.'), 1, 1))
$$;
CREATE OR REPLACE FUNCTION oracompat.txt(double precision) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.txt($1::numeric) $$;
CREATE OR REPLACE FUNCTION oracompat.txt(integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text $$;
CREATE OR REPLACE FUNCTION oracompat.txt(bigint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text $$;

-- Oracle's date format models (DD, MM, YYYY, YY, HH24, HH12, HH, MI, SS,
-- AM/PM, MONTH, MON, DAY, DY in Portuguese, "quoted text", FM as a toggle)
-- as one PostgreSQL pattern for the given moment.
CREATE OR REPLACE FUNCTION oracompat.date_pattern(moment timestamp, format text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  months text[] := ARRAY['JANEIRO','FEVEREIRO','MARÇO','ABRIL','MAIO','JUNHO','JULHO','AGOSTO','SETEMBRO',
                         'OUTUBRO','NOVEMBRO','DEZEMBRO'];
  days text[] := ARRAY['SEGUNDA-FEIRA','TERÇA-FEIRA','QUARTA-FEIRA','QUINTA-FEIRA','SEXTA-FEIRA','SÁBADO','DOMINGO'];
  elements text[] := ARRAY['YYYY','HH24','MONTH','HH12','MON','DAY','YY','MM','DD','MI','SS','HH','DY','AM','PM'];
  out text := '';
  i int := 1;
  n int := length(format);
  fm boolean := false;
  e text;
  found text;
  word text;
  closing int;
BEGIN
  WHILE i <= n LOOP
    IF upper(substr(format, i, 2)) = 'FM' THEN
      fm := NOT fm;
      i := i + 2;
      CONTINUE;
    END IF;
    IF substr(format, i, 1) = '"' THEN
      closing := strpos(substr(format, i + 1), '"');
      word := CASE WHEN closing = 0 THEN substr(format, i + 1) ELSE substr(format, i + 1, closing - 1) END;
      out := out || '"' || replace(replace(word, '\', '\\'), '"', '\"') || '"';
      i := CASE WHEN closing = 0 THEN n + 1 ELSE i + closing + 1 END;
      CONTINUE;
    END IF;
    found := NULL;
    FOREACH e IN ARRAY elements LOOP
      IF upper(substr(format, i, length(e))) = e THEN
        found := e;
        EXIT;
      END IF;
    END LOOP;
    IF found IS NULL THEN
      word := substr(format, i, 1);
      out := out || CASE WHEN word ~ '[[:alnum:]]' THEN '"' || word || '"' WHEN word = '\' THEN '"\\"' ELSE word END;
      i := i + 1;
      CONTINUE;
    END IF;
    e := substr(format, i, length(found));
    IF found IN ('MONTH', 'MON', 'DAY', 'DY') THEN
      word := CASE found
                WHEN 'MONTH' THEN months[extract(month FROM moment)::int]
                WHEN 'MON' THEN left(months[extract(month FROM moment)::int], 3)
                WHEN 'DAY' THEN days[extract(isodow FROM moment)::int]
                ELSE left(days[extract(isodow FROM moment)::int], 3) END;
      IF NOT fm AND found = 'MONTH' THEN word := rpad(word, 9); END IF;
      IF NOT fm AND found = 'DAY' THEN word := rpad(word, 13); END IF;
      IF substr(e, 1, 1) <> upper(substr(e, 1, 1)) THEN
        word := lower(word);
      ELSIF length(e) > 1 AND substr(e, 2, 1) <> upper(substr(e, 2, 1)) THEN
        word := substr(word, 1, 1) || lower(substr(word, 2));
      END IF;
      out := out || '"' || word || '"';
    ELSIF found IN ('AM', 'PM') THEN
      out := out || 'AM';
    ELSIF found IN ('HH', 'HH12') THEN
      out := out || CASE WHEN fm THEN 'FMHH12' ELSE 'HH12' END;
    ELSIF found IN ('DD', 'MM', 'HH24') THEN
      out := out || CASE WHEN fm THEN 'FM' ELSE '' END || found;
    ELSE
      out := out || found;
    END IF;
    i := i + length(found);
  END LOOP;
  RETURN out;
END
$$;

-- Number format models of 9, 0, G, D, '.', ',', '$' and FM, with the
-- session's decimal and group signs for D and G.
CREATE OR REPLACE FUNCTION oracompat.is_number_format(format text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT upper(format) ~ '^(FM)?[90GD.,$ ]+$' $$;

-- SQL, so that a call is taken into the statement and a constant format's
-- parts are worked out once, when the statement is planned: the text of
-- PostgreSQL's number, the whole mask of '#' when the number does not fit,
-- the session's signs for D and G.
CREATE OR REPLACE FUNCTION oracompat.number_text(result text, format text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN pg_catalog.strpos(result, '#') > 0
              THEN pg_catalog.repeat('#', pg_catalog.length(CASE WHEN pg_catalog.upper(pg_catalog.left(format, 2)) = 'FM'
                                                                 THEN pg_catalog.substr(format, 3) ELSE format END) + 1)
              WHEN pg_catalog.upper(CASE WHEN pg_catalog.upper(pg_catalog.left(format, 2)) = 'FM'
                                         THEN pg_catalog.substr(format, 3) ELSE format END) ~ '[DG]'
              THEN nullif(pg_catalog.translate(result, '.,', pg_catalog.substr(oracompat.setting('tolva.nls_numeric_characters', ',.'), 1, 1)
                                                             || pg_catalog.substr(oracompat.setting('tolva.nls_numeric_characters', ',.'), 2, 1)), '')
              ELSE nullif(result, '') END
$$;
CREATE OR REPLACE FUNCTION oracompat.to_char(value numeric, format text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT oracompat.number_text(pg_catalog.to_char(value, pg_catalog.translate(format, 'DGdg', '.,.,')), format)
$$;
CREATE OR REPLACE FUNCTION oracompat.to_char(value double precision, format text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.to_char(value::numeric, format) $$;
-- Only month and day names make the pattern depend on the moment: without
-- them the moment is left out, and a constant format's pattern is worked out
-- once, when the statement is planned, instead of on every row.
CREATE OR REPLACE FUNCTION oracompat.to_char(value timestamp, format text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT nullif(pg_catalog.to_char(value, oracompat.date_pattern(CASE WHEN pg_catalog.upper(format) ~ 'MON|DAY|DY' THEN value END,
                                                                 format)), '')
$$;
CREATE OR REPLACE FUNCTION oracompat.to_char(value timestamp) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.to_char(value, oracompat.setting('tolva.nls_date_format', 'DD/MM/YYYY')) $$;
CREATE OR REPLACE FUNCTION oracompat.txt(timestamp) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.to_char($1) $$;
CREATE OR REPLACE FUNCTION oracompat.to_char(value numeric) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.txt(value) $$;
CREATE OR REPLACE FUNCTION oracompat.to_char(value double precision) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT oracompat.txt(value) $$;
CREATE OR REPLACE FUNCTION oracompat.to_char(value text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT value $$;

-- Why a text is no date under an Oracle format model, as Oracle tells it
-- (each number checked as it is read, then the day against its month), the
-- same rules as the embedded file's TO_DATE; NULL when the numbers make a
-- day. Month and day names are left to the conversion.
CREATE OR REPLACE FUNCTION oracompat.date_problem(value text, format text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  f text := upper(format);
  t text := btrim(value);
  i int := 1;
  p int := 1;
  element text;
  digits text;
  n int;
  y int := 1;
  m int := 1;
  d int := 1;
BEGIN
  WHILE i <= length(f) LOOP
    IF substr(f, i, 2) = 'FM' THEN
      i := i + 2;
      CONTINUE;
    END IF;
    element := substring(substr(f, i) FROM '^(YYYY|HH24|MONTH|HH12|MON|DAY|YY|MM|DD|MI|SS|HH|DY|AM|PM)');
    IF element IS NULL THEN
      -- A separator matches any separator.
      IF p <= length(t) AND substr(t, p, 1) !~ '[[:alnum:]]' THEN
        p := p + 1;
      ELSIF p <= length(t) THEN
        RETURN 'ORA-01861: literal does not match format string';
      END IF;
      i := i + 1;
      CONTINUE;
    END IF;
    IF element IN ('MONTH', 'MON', 'DAY', 'DY', 'AM', 'PM') THEN
      RETURN NULL;
    END IF;
    digits := substring(substr(t, p) FROM '^[0-9]{1,' || CASE element WHEN 'YYYY' THEN 4 ELSE 2 END || '}');
    IF digits IS NULL THEN
      -- The text may stop before the time.
      IF p > length(t) AND element NOT IN ('YYYY', 'MM', 'DD') THEN
        EXIT;
      END IF;
      RETURN 'ORA-01861: literal does not match format string';
    END IF;
    n := digits::int;
    p := p + length(digits);
    IF element = 'YYYY' THEN
      IF n = 0 THEN
        RETURN 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
      END IF;
      y := n;
    ELSIF element = 'YY' THEN
      y := n + CASE WHEN n < 50 THEN 2000 ELSE 1900 END;
    ELSIF element = 'MM' THEN
      IF n < 1 OR n > 12 THEN
        RETURN 'ORA-01843: not a valid month';
      END IF;
      m := n;
    ELSIF element = 'DD' THEN
      IF n < 1 OR n > 31 THEN
        RETURN 'ORA-01847: day of month must be between 1 and last day of month';
      END IF;
      d := n;
    ELSIF element = 'MI' THEN
      IF n > 59 THEN
        RETURN 'ORA-01851: minutes must be between 0 and 59';
      END IF;
    ELSIF element = 'SS' THEN
      IF n > 59 THEN
        RETURN 'ORA-01852: seconds must be between 0 and 59';
      END IF;
    ELSIF n > 23 THEN
      RETURN 'ORA-01850: hour must be between 0 and 23';
    END IF;
    i := i + length(element);
    IF p > length(t) THEN
      -- What the format asks beyond the text's end may only be time.
      IF regexp_replace(substr(f, i), '"[^"]*"', '', 'g') ~ '(YYYY|YY|MM|DD|MON)' THEN
        RETURN 'ORA-01861: literal does not match format string';
      END IF;
      EXIT;
    END IF;
  END LOOP;
  IF p <= length(t) THEN
    RETURN 'ORA-01830: date format picture ends before converting entire input string';
  END IF;
  IF d > extract(day FROM make_date(y, m, 1) OPERATOR(pg_catalog.+) interval '1 month' OPERATOR(pg_catalog.-) interval '1 day') THEN
    RETURN 'ORA-01839: date not valid for month specified';
  END IF;
  RETURN NULL;
END
$$;

-- TO_DATE: the Oracle format model over the text; a text that does not
-- match it fails as Oracle does.
CREATE OR REPLACE FUNCTION oracompat.to_date(value text, format text) RETURNS timestamp
LANGUAGE plpgsql STABLE AS $$
DECLARE
  pattern text;
  result timestamp;
  problem text;
BEGIN
  IF value IS NULL OR value = '' THEN
    RETURN NULL;
  END IF;
  problem := oracompat.date_problem(value, format);
  IF problem IS NOT NULL THEN
    RAISE EXCEPTION '%', problem;
  END IF;
  pattern := oracompat.date_pattern(timestamp '2000-01-01', format);
  IF pattern ~ '"[^"]*[[:alpha:]]{3}' AND upper(format) ~ '(MON|DAY|DY)' THEN
    RAISE EXCEPTION 'ORA-03001: unimplemented feature: TO_DATE with month or day names';
  END IF;
  -- PostgreSQL ignores what follows the pattern; Oracle refuses it.
  IF regexp_count(value, '[0-9]+') > regexp_count(regexp_replace(upper(format), '"[^"]*"', '', 'g'),
                                                   'YYYY|HH24|HH12|YY|MM|DD|MI|SS|HH') THEN
    RAISE EXCEPTION 'ORA-01830: date format picture ends before converting entire input string';
  END IF;
  BEGIN
    result := pg_catalog.to_timestamp(btrim(value), pattern)::timestamp;
  EXCEPTION WHEN others THEN
    RAISE EXCEPTION 'ORA-01861: literal does not match format string';
  END;
  RETURN result;
END
$$;
-- Without a format: the session's, with or without the time; a number
-- stands for days since 1899-12-30, the embedded engine's dates, as a date
-- bound from a dataset arrives where the statement gives it no type
-- (TRUNC(:D), TO_CHAR(:D, 'DD/MM/YYYY')).
CREATE OR REPLACE FUNCTION oracompat.to_date(value text) RETURNS timestamp
LANGUAGE plpgsql STABLE AS $$
DECLARE
  first_problem text;
BEGIN
  IF value ~ '^\s*-?[0-9]{1,7}(\.[0-9]+)?\s*$' THEN
    RETURN oracompat.days_to_timestamp(btrim(value)::numeric);
  END IF;
  BEGIN
    RETURN oracompat.to_date(value, oracompat.setting('tolva.nls_date_format', 'DD/MM/YYYY'));
  EXCEPTION WHEN others THEN
    -- A day that does not exist is refused for itself; a text of another
    -- form may be the day with its time.
    first_problem := SQLERRM;
    IF first_problem !~ '^ORA-018(30|61)' THEN
      RAISE;
    END IF;
    BEGIN
      RETURN oracompat.to_date(value, 'DD/MM/YYYY HH24:MI:SS');
    EXCEPTION WHEN others THEN
      IF SQLERRM ~ '^ORA-018(30|61)' THEN
        RAISE EXCEPTION '%', first_problem;
      END IF;
      RAISE;
    END;
  END;
END
$$;
CREATE OR REPLACE FUNCTION oracompat.to_date(value timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$ SELECT value $$;
CREATE OR REPLACE FUNCTION oracompat.to_date(value timestamp, format text) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$ SELECT value $$;

-- TO_NUMBER: a plain number, or one written with the session's decimal sign.
CREATE OR REPLACE FUNCTION oracompat.to_number(value text) RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
DECLARE
  result numeric;
BEGIN
  IF value IS NULL OR btrim(value) = '' THEN
    RETURN NULL;
  END IF;
  BEGIN
    result := btrim(value)::numeric;
  EXCEPTION WHEN others THEN
    BEGIN
      result := replace(btrim(value), substr(oracompat.setting('tolva.nls_numeric_characters', ',.'), 1, 1), '.')::numeric;
    EXCEPTION WHEN others THEN
      RAISE EXCEPTION 'ORA-01722: invalid number';
    END;
  END;
  -- The server's words for NaN and the infinities are no number to Oracle.
  IF result IN ('NaN', 'Infinity', '-Infinity') THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
  END IF;
  RETURN result;
END
$$;
CREATE OR REPLACE FUNCTION oracompat.to_number(value numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT value $$;
CREATE OR REPLACE FUNCTION oracompat.to_number(value double precision) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN value IS NULL OR value OPERATOR(pg_catalog.<>) 'NaN' AND value OPERATOR(pg_catalog.<) 'Infinity'
                   AND value OPERATOR(pg_catalog.>) '-Infinity' THEN value::numeric
              WHEN value OPERATOR(pg_catalog.=) 'NaN' THEN oracompat.refuse('ORA-01722: invalid number', NULL::numeric)
              ELSE oracompat.refuse('ORA-01426: numeric overflow', NULL::numeric) END
$$;

CREATE OR REPLACE FUNCTION oracompat.to_char(value text, format text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN oracompat.is_number_format(format) THEN oracompat.to_char(oracompat.to_number(value), format)
              ELSE oracompat.to_char(oracompat.to_date(value), format) END
$$;

-- TRUNC of dates (to the day, month or year) and of numbers.
CREATE OR REPLACE FUNCTION oracompat.trunc(value timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$ SELECT date_trunc('day', value) $$;
CREATE OR REPLACE FUNCTION oracompat.trunc(value timestamp, unit text) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
  SELECT date_trunc(CASE WHEN upper(unit) IN ('MM', 'MONTH', 'MON') THEN 'month'
                         WHEN upper(unit) IN ('YYYY', 'YEAR', 'YY') THEN 'year' ELSE 'day' END, value)
$$;
CREATE OR REPLACE FUNCTION oracompat.trunc(value numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(value) $$;
CREATE OR REPLACE FUNCTION oracompat.trunc(value numeric, places numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(value, pg_catalog.trunc(places)::int) $$;
CREATE OR REPLACE FUNCTION oracompat.trunc(value double precision) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(value::numeric) $$;
CREATE OR REPLACE FUNCTION oracompat.trunc(value double precision, places numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(value::numeric, pg_catalog.trunc(places)::int) $$;

-- ADD_MONTHS: the last day of a month goes to the last day of the target.
CREATE OR REPLACE FUNCTION oracompat.last_day(value timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
  SELECT date_trunc('month', value) + interval '1 month' - interval '1 day'
         + (value OPERATOR(pg_catalog.-) date_trunc('day', value))
$$;
CREATE OR REPLACE FUNCTION oracompat.add_months(value timestamp, months numeric) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN date_trunc('day', value) = date_trunc('day', oracompat.last_day(value))
              THEN oracompat.last_day(value + make_interval(months => pg_catalog.trunc(months)::int))
              ELSE value + make_interval(months => pg_catalog.trunc(months)::int) END
$$;

-- Text functions: Oracle's positions (0 as 1, negative from the end), and
-- the empty result as NULL.
CREATE OR REPLACE FUNCTION oracompat.lpad(value text, size numeric, fill text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN size IS NULL OR size < 1 OR fill IS NULL OR fill = '' THEN NULL
              ELSE nullif(pg_catalog.lpad(value, pg_catalog.trunc(size)::int, fill), '') END
$$;
CREATE OR REPLACE FUNCTION oracompat.rpad(value text, size numeric, fill text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN size IS NULL OR size < 1 OR fill IS NULL OR fill = '' THEN NULL
              ELSE nullif(pg_catalog.rpad(value, pg_catalog.trunc(size)::int, fill), '') END
$$;
CREATE OR REPLACE FUNCTION oracompat.substr(value text, first numeric, size numeric DEFAULT NULL) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  p int := pg_catalog.trunc(first)::int;
  start int;
BEGIN
  IF value IS NULL OR first IS NULL THEN
    RETURN NULL;
  END IF;
  IF p = 0 THEN p := 1; END IF;
  start := CASE WHEN p > 0 THEN p ELSE length(value) + p + 1 END;
  IF start < 1 OR start > length(value) THEN
    RETURN NULL;
  END IF;
  IF size IS NULL THEN
    RETURN nullif(pg_catalog.substr(value, start), '');
  END IF;
  IF size < 1 THEN
    RETURN NULL;
  END IF;
  RETURN nullif(pg_catalog.substr(value, start, pg_catalog.trunc(size)::int), '');
END
$$;
CREATE OR REPLACE FUNCTION oracompat.instr(value text, sought text, first numeric DEFAULT 1, occurrence numeric DEFAULT 1)
RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  p int := pg_catalog.trunc(first)::int;
  k int := pg_catalog.trunc(occurrence)::int;
  found int := 0;
  at int;
  n int;
BEGIN
  IF value IS NULL OR sought IS NULL THEN
    RETURN NULL;
  END IF;
  IF p = 0 OR k <= 0 THEN
    RETURN 0;
  END IF;
  n := length(value);
  IF p > 0 THEN
    at := p;
    WHILE k > 0 LOOP
      IF at > n THEN RETURN 0; END IF;
      found := strpos(substr(value, at), sought);
      IF found = 0 THEN RETURN 0; END IF;
      found := found + at - 1;
      at := found + 1;
      k := k - 1;
    END LOOP;
    RETURN found;
  END IF;
  at := n + p + 1;
  WHILE k > 0 LOOP
    found := 0;
    WHILE at >= 1 LOOP
      IF substr(value, at, length(sought)) = sought THEN
        found := at;
        EXIT;
      END IF;
      at := at - 1;
    END LOOP;
    IF found = 0 THEN RETURN 0; END IF;
    at := found - 1;
    k := k - 1;
  END LOOP;
  RETURN found;
END
$$;
CREATE OR REPLACE FUNCTION oracompat.trim(value text, characters text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.btrim(value, characters), '') $$;
CREATE OR REPLACE FUNCTION oracompat.ltrim(value text, characters text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.ltrim(value, characters), '') $$;
CREATE OR REPLACE FUNCTION oracompat.rtrim(value text, characters text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.rtrim(value, characters), '') $$;
CREATE OR REPLACE FUNCTION oracompat.replace(value text, sought text, replacement text DEFAULT NULL) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT nullif(CASE WHEN sought IS NULL OR sought = '' THEN value
                     ELSE pg_catalog.replace(value, sought, coalesce(replacement, '')) END, '')
$$;
CREATE OR REPLACE FUNCTION oracompat.mod(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN b = 0 THEN a ELSE pg_catalog.mod(a, b) END $$;
CREATE OR REPLACE FUNCTION oracompat.round(value numeric, places numeric DEFAULT 0) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(value, pg_catalog.trunc(places)::int) $$;
CREATE OR REPLACE FUNCTION oracompat.round(value double precision, places numeric DEFAULT 0) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(value::numeric, pg_catalog.trunc(places)::int) $$;
-- A text or an untyped NULL given to TRUNC stands for a date, as Oracle
-- converts it under the session's format.
CREATE OR REPLACE FUNCTION oracompat.trunc(value text) RETURNS timestamp
LANGUAGE sql STABLE AS $$ SELECT oracompat.trunc(oracompat.to_date(value)) $$;
CREATE OR REPLACE FUNCTION oracompat.trunc(value text, unit text) RETURNS timestamp
LANGUAGE sql STABLE AS $$ SELECT oracompat.trunc(oracompat.to_date(value), unit) $$;

-- A number matched with LIKE is matched as its text, as Oracle converts it.
CREATE OR REPLACE FUNCTION oracompat.number_like(numeric, text) RETURNS boolean
LANGUAGE sql STABLE AS $$ SELECT oracompat.txt($1) OPERATOR(pg_catalog.~~) $2 $$;
CREATE OR REPLACE FUNCTION oracompat.number_not_like(numeric, text) RETURNS boolean
LANGUAGE sql STABLE AS $$ SELECT oracompat.txt($1) OPERATOR(pg_catalog.!~~) $2 $$;
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprnamespace = 'oracompat'::regnamespace AND oprname = '~~') THEN
    CREATE OPERATOR oracompat.~~ (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oracompat.number_like);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprnamespace = 'oracompat'::regnamespace AND oprname = '!~~') THEN
    CREATE OPERATOR oracompat.!~~ (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oracompat.number_not_like);
  END IF;
END
$$;

-- Oracle's dictionary of the columns of the module's schemas, by the names
-- and types the Oracle DDL gives them.
CREATE OR REPLACE VIEW oracompat.all_tab_columns AS
  SELECT upper(n.nspname)::varchar(128) AS owner,
         upper(c.relname)::varchar(128) AS table_name,
         upper(a.attname)::varchar(128) AS column_name,
         (CASE t.typname WHEN 'numeric' THEN 'NUMBER' WHEN 'varchar' THEN 'VARCHAR2' WHEN 'timestamp' THEN 'DATE'
                         WHEN 'bytea' THEN 'BLOB' WHEN 'text' THEN 'CLOB' ELSE upper(t.typname) END)::varchar(128) AS data_type,
         (CASE WHEN t.typname = 'varchar' AND a.atttypmod > 4 THEN a.atttypmod - 4
               WHEN t.typname = 'numeric' THEN 22 WHEN t.typname = 'timestamp' THEN 7 ELSE 4000 END)::numeric AS data_length,
         (CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END)::varchar(1) AS nullable,
         a.attnum::numeric AS column_id
    FROM pg_catalog.pg_attribute a
    JOIN pg_catalog.pg_class c ON c.oid = a.attrelid
    JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
    JOIN pg_catalog.pg_type t ON t.oid = a.atttypid
   WHERE c.relkind IN ('r', 'v', 'p', 'm') AND a.attnum > 0 AND NOT a.attisdropped
     AND n.nspname LIKE 'tolva%' AND pg_catalog.has_column_privilege(c.oid, a.attnum, 'SELECT');

-- Text compared with a number: compared as text, as the embedded engine
-- compares a text column with a number (PostgreSQL has no such operator).
CREATE OR REPLACE FUNCTION oracompat.text_eq_number(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1 OPERATOR(pg_catalog.=) trim_scale($2)::text $$;
CREATE OR REPLACE FUNCTION oracompat.number_eq_text(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT trim_scale($1)::text OPERATOR(pg_catalog.=) $2 $$;
CREATE OR REPLACE FUNCTION oracompat.text_ne_number(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1 OPERATOR(pg_catalog.<>) trim_scale($2)::text $$;
CREATE OR REPLACE FUNCTION oracompat.number_ne_text(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT trim_scale($1)::text OPERATOR(pg_catalog.<>) $2 $$;
CREATE OR REPLACE FUNCTION oracompat.text_lt_number(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1 OPERATOR(pg_catalog.<) trim_scale($2)::text $$;
CREATE OR REPLACE FUNCTION oracompat.number_lt_text(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT trim_scale($1)::text OPERATOR(pg_catalog.<) $2 $$;
CREATE OR REPLACE FUNCTION oracompat.text_gt_number(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1 OPERATOR(pg_catalog.>) trim_scale($2)::text $$;
CREATE OR REPLACE FUNCTION oracompat.number_gt_text(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT trim_scale($1)::text OPERATOR(pg_catalog.>) $2 $$;
CREATE OR REPLACE FUNCTION oracompat.text_le_number(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1 OPERATOR(pg_catalog.<=) trim_scale($2)::text $$;
CREATE OR REPLACE FUNCTION oracompat.number_le_text(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT trim_scale($1)::text OPERATOR(pg_catalog.<=) $2 $$;
CREATE OR REPLACE FUNCTION oracompat.text_ge_number(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1 OPERATOR(pg_catalog.>=) trim_scale($2)::text $$;
CREATE OR REPLACE FUNCTION oracompat.number_ge_text(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT trim_scale($1)::text OPERATOR(pg_catalog.>=) $2 $$;
DO $$
DECLARE
  op text;
  name text;
BEGIN
  FOR op, name IN VALUES ('=', 'eq'), ('<>', 'ne'), ('<', 'lt'), ('>', 'gt'), ('<=', 'le'), ('>=', 'ge') LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprnamespace = 'oracompat'::regnamespace AND oprname = op
                   AND oprleft = 'text'::regtype AND oprright = 'numeric'::regtype) THEN
      EXECUTE format('CREATE OPERATOR oracompat.%s (LEFTARG = text, RIGHTARG = numeric, FUNCTION = oracompat.text_%s_number)', op, name);
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprnamespace = 'oracompat'::regnamespace AND oprname = op
                   AND oprleft = 'numeric'::regtype AND oprright = 'text'::regtype) THEN
      EXECUTE format('CREATE OPERATOR oracompat.%s (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oracompat.number_%s_text)', op, name);
    END IF;
  END LOOP;
END
$$;
