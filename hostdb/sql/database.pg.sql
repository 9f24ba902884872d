-- Who enters the module's database at all, and how long a session outside
-- the module may keep what it holds. Set on the database, for every login:
-- a role's own settings (ALTER ROLE caixas SET ...) reach only sessions that
-- log in as that role, never those of its members, and the clerks' role
-- logs in as no one.
DO $banco$
BEGIN
  -- The server lets every role connect and make temporary tables: here
  -- only the clerks' role (granted above) and the DBA do.
  EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
  -- A session left in an open transaction (a psql after BEGIN) keeps the
  -- rows it changed or locked, and every clerk's save of them waits: the
  -- server ends it after five minutes without a statement. A lock is
  -- waited for ten seconds at most, as the module's own sessions wait. The
  -- module's reading session, whose read-only transaction lasts as long as
  -- a list on the screen, holds no row and sets its own time-out at login.
  EXECUTE format('ALTER DATABASE %I SET idle_in_transaction_session_timeout = %L', current_database(), '5min');
  EXECUTE format('ALTER DATABASE %I SET lock_timeout = %L', current_database(), '10s');
END
$banco$;
