-- Row-level security of the module's tables: every clerk holds a database
-- password, so what the screens refuse him the server refuses too, whatever
-- program he connects with. Each rule reads the rows the screens read for
-- the same decision, for the login the server let in (session_user), never
-- for a setting a session may change. Superusers pass over every policy;
-- the owner of the tables is held by them too (FORCE). Run after the grants
-- and again after an upgrade: every object here is made anew.

-- The reference checks a script's data left for its commit run now: no
-- table is altered nor index made over checks still pending.
SET CONSTRAINTS ALL IMMEDIATE;

-- A policy's condition is checked before any condition of the statement
-- that could tell a row's values by an error, so that only a comparison
-- the server knows to be harmless may use an index first; the module's keys
-- are numbers, whose comparisons PostgreSQL does not mark so, though they
-- raise no error for any value. Only a superuser marks them; without it the
-- policies hold as well, only slower.
DO $comparacoes$
BEGIN
  IF (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user) THEN
    ALTER FUNCTION pg_catalog.numeric_eq(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_ne(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_lt(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_le(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_gt(numeric, numeric) LEAKPROOF;
    ALTER FUNCTION pg_catalog.numeric_ge(numeric, numeric) LEAKPROOF;
  ELSE
    RAISE NOTICE 'as comparações de números não foram marcadas LEAKPROOF (só um superusuário o faz): as políticas valem, mais lentas';
  END IF;
END
$comparacoes$;

-- The module user a login is, as hostdb_tool usuario wrote it.
-- A module user belongs only to the login of its name in lower case, as
-- createuser and unquoted SQL make it: a quoted "Clerk" is another role and
-- no user of the module, so it matches no row.
CREATE OR REPLACE FUNCTION tolva.acesso__usuario() RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
  $$ SELECT CASE WHEN session_user::text = lower(upper(session_user::text)) THEN upper(session_user::text) END $$;

-- The companies of the login. The policies call it inside a sub-select, so
-- that a statement reads it once, not once per row. What the policies read
-- with is safe in a parallel plan, which the server would give up for the
-- clerks' statements otherwise. The access routines
-- are PL/pgSQL: the session plans what they read once, where a policy's
-- own sub-select would be planned again with every statement that reaches
-- the table, the value routines' included.
CREATE INDEX IF NOT EXISTS ix_empresa_usuario_usuario ON tolva.empresa_usuario (upper(usuario), codigo_empresa);
CREATE OR REPLACE FUNCTION tolva.acesso__empresas() RETURNS numeric[] LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  RETURN (SELECT coalesce(array_agg(codigo_empresa), '{}') FROM tolva.empresa_usuario WHERE upper(usuario) = tolva.acesso__usuario());
END
$$;

-- Whether the login may insert ('I'), change ('U') or delete ('D') the
-- module's rows (TOLVA.DIREITO_USUARIO, as the screens' rights read it).
-- The module's own triggers write as part of a statement already allowed.
CREATE OR REPLACE FUNCTION tolva.acesso__pode(p_acao text) RETURNS boolean LANGUAGE plpgsql STABLE AS $$
DECLARE
  d tolva.direito_usuario;
BEGIN
  IF pg_catalog.pg_trigger_depth() > 0 THEN
    RETURN true;
  END IF;
  SELECT * INTO d FROM tolva.direito_usuario WHERE upper(usuario) = tolva.acesso__usuario() LIMIT 1;
  RETURN FOUND AND coalesce(CASE p_acao WHEN 'I' THEN d.no_insert WHEN 'U' THEN d.no_update WHEN 'D' THEN d.no_delete END, 0) <> 1;
END
$$;

-- Whether the login sees every title of its companies, or only those it
-- created: the title browse shows only his own to a user whose employee row
-- says so, and to one without an employee row.
CREATE INDEX IF NOT EXISTS ix_funcionario_username ON tolva_rh.funcionario (username);
CREATE OR REPLACE FUNCTION tolva.acesso__todos_titulos() RETURNS boolean LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  RETURN coalesce((SELECT coalesce(f.visualizar_titulo_pagar, 0) <> 0 FROM tolva_rh.funcionario f
                    WHERE f.username = tolva.acesso__usuario() LIMIT 1), false);
END
$$;

-- Whether the login sees the parent row of a child: a title, a contract,
-- an account, a parameter row, a conversion, a purchase invoice, each read
-- through its own policies by its key: planned once per session for every
-- key, as the value routines are (routines.pg.sql).
DO $pais$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT * FROM (VALUES
      ('titulo', 'tolva_fin.titulo_pagar', 'sequencial_titulo_pagar'),
      ('contrato', 'tolva_fin.contrato_cambio', 'id_contrato_cambio'),
      ('conta', 'tolva_fin.conta_corrente', 'sequencial_conta_corrente'),
      ('parametro', 'tolva_fin.parametros', 'id_parametro'),
      ('conversao', 'tolva_fin.conversao_titulo_pagar', 'sequencial_conversao'),
      ('nota', 'tolva_mat.nota_entrada', 'sequencial_nota_entrada')) AS t (pai, tabela, chave) LOOP
    EXECUTE format('CREATE OR REPLACE FUNCTION tolva.acesso__%s(p_chave numeric) RETURNS boolean LANGUAGE plpgsql STABLE PARALLEL SAFE '
                   'SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS '
                   '$f$ BEGIN RETURN EXISTS (SELECT 1 FROM %s WHERE %I = p_chave); END $f$', r.pai, r.tabela, r.chave);
  END LOOP;
END
$pais$;

-- A title is locked for the approval when payments go through approval
-- and it is approved or visaed; with p_cabecalho, a forecast is not (its
-- header stays editable).
CREATE OR REPLACE FUNCTION tolva_fin.titulo_pagar__travado(p_titulo numeric, p_cabecalho boolean) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM tolva_fin.titulo_pagar t
                  WHERE t.sequencial_titulo_pagar = p_titulo AND t.situacao_aprovacao IN ('A', 'V')
                    AND (NOT p_cabecalho OR coalesce(t.origem, '') <> 'P'))
     AND coalesce((SELECT c.aprovacao_pagamento FROM tolva.config_tolva c LIMIT 1), 0) = 1
$$;

-- Whether the login may write cost lines: the distribution's own right,
-- and for an approved or visaed title the right to change its distribution.
CREATE OR REPLACE FUNCTION tolva.acesso__pode_distribuir(p_titulo numeric) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT pg_catalog.pg_trigger_depth() > 0
      OR (coalesce((SELECT f.permite_excluir_distrib_fin FROM tolva_rh.funcionario f
                     WHERE f.username = tolva.acesso__usuario() LIMIT 1), 0) <> 0
          AND NOT (tolva_fin.titulo_pagar__travado(p_titulo, false)
                   AND coalesce((SELECT f.alterar_distribuicao FROM tolva_rh.funcionario f
                                  WHERE f.username = tolva.acesso__usuario() LIMIT 1), 1) = 0))
$$;

-- Whether the login may delete an occurrence of the kind: the occurrence
-- screen's two rights.
CREATE OR REPLACE FUNCTION tolva.acesso__pode_excluir_ocorrencia(p_ocorrencia numeric) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT pg_catalog.pg_trigger_depth() > 0
      OR (coalesce((SELECT f.permite_excluir_ocorrencia FROM tolva_rh.funcionario f
                     WHERE f.username = tolva.acesso__usuario() LIMIT 1), 0) <> 0
          AND (NOT EXISTS (SELECT 1 FROM tolva_fin.ocorrencia_pagar_usuario WHERE id_ocorrencia_pagar = p_ocorrencia)
               OR EXISTS (SELECT 1 FROM tolva_fin.ocorrencia_pagar_usuario
                           WHERE id_ocorrencia_pagar = p_ocorrencia AND upper(usuario) = tolva.acesso__usuario())))
$$;

-- The policies, table by table. A table with a company holds the rows of
-- the login's companies; a child holds the rows whose parent the login sees
-- (read through the parent's own policies, the own-titles rule included).
-- The parent is looked up by its key for each row the statement reaches:
-- written as EXISTS in the policy, the planner would hash every title the
-- login sees once per statement, and the value routines run a statement on
-- a title's children for every title of a list. A table the screens write takes the user's
-- rights for INSERT, UPDATE and DELETE, or the rule of its own screen.
DO $politicas$
DECLARE
  r record;
  v_leitura text;
  p record;
BEGIN
  FOR r IN SELECT * FROM (VALUES
    -- The companies' rows. Rows of no company belong to none to withhold.
    ('tolva_acad.curso', 'empresa', NULL),
    ('tolva_fin.titulo_pagar', 'empresa', 'direitos'),
    ('tolva_fin.conversao_titulo_pagar', 'empresa', NULL),
    ('tolva_fin.contrato_cambio', 'empresa', 'direitos'),
    ('tolva_fin.movimento_contrato_cambio', 'empresa', 'direitos'),
    ('tolva_fin.contrato', 'empresa', NULL),
    ('tolva_fin.conta_corrente', 'empresa', NULL),
    ('tolva_fin.parametros', 'empresa', NULL),
    ('tolva_fin.parametro_local_cobranca', 'empresa', NULL),
    ('tolva_fin.liberacao_vencimento_pagar', 'empresa', NULL),
    ('tolva_fis.filial', 'empresa', NULL),
    ('tolva_fis.conta_contabil', 'empresa', NULL),
    ('tolva_ger.empenho_conta', 'empresa', NULL),
    ('tolva_mat.nota_entrada', 'empresa', NULL),
    ('tolva_mat.parametro_materiais', 'empresa', NULL),
    ('tolva_pcp.parametro_balanca', 'empresa', NULL),
    ('tolva_ven.ordem_venda', 'empresa', NULL),
    ('tolva_ven.parametro_exportacao', 'empresa', NULL),
    ('tolva_ven.pedido', 'empresa', NULL),
    -- The children of a title.
    ('tolva_fin.titulo_pagar_aprovacao', 'titulo', NULL),
    ('tolva_fin.titulo_pagar_anexos', 'titulo', 'direitos'),
    ('tolva_fin.titulo_pagar_modalidade', 'titulo', 'direitos'),
    ('tolva_fin.custo_titulo_pagar', 'titulo', 'distribuicao'),
    ('tolva_fin.item_pagamento_eletronico', 'titulo', NULL),
    ('tolva_fin.historico_cancelamento_pagfor', 'titulo', NULL),
    ('tolva_fin.pagamento_titulo', 'titulo', NULL),
    ('tolva_fin.pagamento_fatura', 'titulo', NULL),
    ('tolva_fin.estorno_pagamento_titulo', 'titulo', NULL),
    ('tolva_fin.pagamento_tit_com_adiantamento', 'titulo', NULL),
    ('tolva_fin.adiantamento_fornecedor', 'titulo', NULL),
    ('tolva_fin.transacao_titulo_pagar', 'titulo', NULL),
    ('tolva_fin.historico_ocorrencia', 'ocorrencia', 'ocorrencia'),
    -- The children of a contract, of an account, of a parameter row, of a conversion.
    ('tolva_fin.contrato_cambio_movimento', 'contrato', 'direitos'),
    ('tolva_fin.ordem_pagamento_contrato', 'contrato', 'direitos'),
    ('tolva_fin.movimento_bancario', 'conta', NULL),
    ('tolva_fin.parametros_empenho', 'parametro', NULL),
    ('tolva_fin.item_conversao_pagar', 'conversao', NULL),
    -- Tables of no company the screens write: every login reads them.
    ('tolva_fin.banco', 'todos', 'direitos'),
    ('tolva_fin.banco_produto_financeiro', 'todos', 'direitos'),
    ('tolva_fin.config_boleto', 'todos', 'direitos'),
    ('tolva_fin.tipo_codbar', 'todos', 'direitos'),
    ('tolva_mat.fornecedor', 'todos', 'direitos')
    ) AS t (tabela, leitura, escrita) LOOP
    -- Whatever the table had before goes first.
    FOR p IN SELECT policyname FROM pg_catalog.pg_policies
              WHERE schemaname || '.' || tablename = r.tabela AND policyname LIKE 'acesso\_%' LOOP
      EXECUTE format('DROP POLICY %I ON %s', p.policyname, r.tabela);
    END LOOP;
    v_leitura := CASE r.leitura
      WHEN 'empresa' THEN 'codigo_empresa IS NULL OR codigo_empresa = ANY (CAST((SELECT tolva.acesso__empresas()) AS numeric[]))'
      WHEN 'titulo' THEN 'tolva.acesso__titulo(sequencial_titulo_pagar)'
      WHEN 'ocorrencia' THEN 'tolva.acesso__titulo(sequencial_titulo_pagar) OR (sequencial_titulo_pagar IS NULL '
                             'AND (sequencial_nota_entrada IS NULL OR tolva.acesso__nota(sequencial_nota_entrada)))'
      WHEN 'contrato' THEN 'tolva.acesso__contrato(id_contrato_cambio)'
      WHEN 'conta' THEN 'tolva.acesso__conta(sequencial_conta_corrente)'
      WHEN 'parametro' THEN 'tolva.acesso__parametro(id_parametro)'
      WHEN 'conversao' THEN 'tolva.acesso__conversao(sequencial_conversao)'
      WHEN 'todos' THEN 'true' END;
    EXECUTE format('CREATE POLICY acesso_linhas ON %s USING (%s)', r.tabela, v_leitura);
    IF r.escrita = 'direitos' THEN
      EXECUTE format('CREATE POLICY acesso_inserir ON %s AS RESTRICTIVE FOR INSERT WITH CHECK ((SELECT tolva.acesso__pode(''I'')))', r.tabela);
      EXECUTE format('CREATE POLICY acesso_alterar ON %s AS RESTRICTIVE FOR UPDATE USING ((SELECT tolva.acesso__pode(''U'')))', r.tabela);
      EXECUTE format('CREATE POLICY acesso_excluir ON %s AS RESTRICTIVE FOR DELETE USING ((SELECT tolva.acesso__pode(''D'')))', r.tabela);
    ELSIF r.escrita = 'distribuicao' THEN
      -- Lines from a table are added with the insert right, as the screen asks it.
      EXECUTE format('CREATE POLICY acesso_inserir ON %s AS RESTRICTIVE FOR INSERT WITH CHECK ((SELECT tolva.acesso__pode(''I'')) '
                     'AND tolva.acesso__pode_distribuir(sequencial_titulo_pagar))', r.tabela);
      EXECUTE format('CREATE POLICY acesso_alterar ON %s AS RESTRICTIVE FOR UPDATE USING (tolva.acesso__pode_distribuir(sequencial_titulo_pagar))', r.tabela);
      EXECUTE format('CREATE POLICY acesso_excluir ON %s AS RESTRICTIVE FOR DELETE USING (tolva.acesso__pode_distribuir(sequencial_titulo_pagar))', r.tabela);
    ELSIF r.escrita = 'ocorrencia' THEN
      EXECUTE format('CREATE POLICY acesso_excluir ON %s AS RESTRICTIVE FOR DELETE USING (tolva.acesso__pode_excluir_ocorrencia(id_ocorrencia_pagar))', r.tabela);
    END IF;
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY', r.tabela);
  END LOOP;
END
$politicas$;

-- A user limited to his own titles reaches only those he created, and every
-- child of a title follows its title.
DROP POLICY IF EXISTS acesso_proprios ON tolva_fin.titulo_pagar;
CREATE POLICY acesso_proprios ON tolva_fin.titulo_pagar AS RESTRICTIVE
  USING ((SELECT tolva.acesso__todos_titulos()) OR usuario_criacao = (SELECT tolva.acesso__usuario()));
