-- The host's packages and routines on a PostgreSQL server: the same names,
-- arguments, results and errors as the routines an embedded database file
-- registers on each connection. A package routine SCHEMA.PACKAGE.ROUTINE is
-- the function schema.package__routine. Package state is per session, in
-- settings of the session ("tolva.empresa", ...): set_config(..., false)
-- keeps a value until the session ends, and a rolled-back transaction takes
-- its change back as the package variable would not - the host sets them
-- outside its saves. Dates are taken by the day (the time ignored) as the
-- file's routines take them.

-- Session state ---------------------------------------------------------------

-- NULL when never set in this session; '' (set to nothing) reads as NULL too.
CREATE FUNCTION tolva.sessao__valor(p_chave text) RETURNS text LANGUAGE sql STABLE AS
  $$ SELECT nullif(current_setting('tolva.' || p_chave, true), '') $$;
-- Whether the session has set the value at all (to a value or to nothing).
CREATE FUNCTION tolva.sessao__definido(p_chave text) RETURNS boolean LANGUAGE sql STABLE AS
  $$ SELECT current_setting('tolva.' || p_chave, true) IS NOT NULL $$;
-- The connection keeps its own copy of the package state, as the embedded
-- engine does; the notice tells it the new value.
CREATE FUNCTION tolva.sessao__define(p_chave text, p_valor text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('tolva.' || p_chave, coalesce(p_valor, ''), false);
  RAISE NOTICE 'tolva.state:%=%', p_chave, coalesce(p_valor, '');
END
$$;

-- Whose sessions may fix the user and the clock below: a superuser's (the
-- tests'). Granting the clerks' role makes it anew, with the role the DBA
-- names for it; a clerk's never.
CREATE FUNCTION tolva.sessao__confiavel() RETURNS boolean LANGUAGE sql STABLE AS
  $$ SELECT coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = session_user), false) $$;
-- The module's user: the database login; the host's user name
-- ("tolva.user_name", as USER reads it) only when a trusted session gave
-- another.
CREATE FUNCTION tolva.sessao__usuario() RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN tolva.sessao__valor('user_name') IS NULL OR upper(tolva.sessao__valor('user_name')) = upper(session_user::text)
                   OR NOT tolva.sessao__confiavel()
              -- only the login of the user's name in lower case is that user
              THEN CASE WHEN session_user::text = lower(upper(session_user::text)) THEN upper(session_user::text) END
              ELSE upper(tolva.sessao__valor('user_name')) END
$$;
-- The server's clock, to the second, as SYSDATE reads it (a trusted
-- session may fix it in "tolva.server_clock").
CREATE FUNCTION tolva.sessao__agora() RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
  SELECT coalesce(CASE WHEN tolva.sessao__valor('server_clock') IS NOT NULL AND tolva.sessao__confiavel()
                       THEN tolva.sessao__valor('server_clock')::timestamp(0) END,
                  date_trunc('second', statement_timestamp()::timestamp))
$$;

-- The temporary table behind a session object, made on first use.
CREATE FUNCTION tolva.sessao__prepara(p_tabela text, p_colunas text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF to_regclass('pg_temp.' || p_tabela) IS NULL THEN
    EXECUTE format('CREATE TEMPORARY TABLE %I (%s)', p_tabela, p_colunas);
  END IF;
END
$$;

-- Fixed results ("TOLVA.RESULTADO_ROTINA") -------------------------------------

-- An argument as the file's routines write it: whole numbers without
-- decimals, dates as their day number (days since 1899-12-30), NULL as ''.
CREATE FUNCTION tolva.rotina__texto(p numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT trim_scale(p)::text $$;
CREATE FUNCTION tolva.rotina__texto(p timestamp) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT trim_scale((extract(epoch FROM p) - extract(epoch FROM timestamp '1899-12-30')) / 86400)::text $$;
CREATE FUNCTION tolva.rotina__texto(p text) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT p $$;

-- Every value routine asks for its fixed result on every row it computes.
CREATE INDEX ix_resultado_rotina_rotina ON tolva.resultado_rotina (upper(rotina));
CREATE FUNCTION tolva.resultado_fixo(p_rotina text, VARIADIC p_argumentos text[]) RETURNS TABLE (valor numeric)
LANGUAGE sql STABLE AS $$
  SELECT r.resultado FROM tolva.resultado_rotina r
   WHERE upper(r.rotina) = upper(p_rotina)
     AND (r.argumentos IS NULL OR r.argumentos = array_to_string(p_argumentos, '|', ''))
   ORDER BY r.argumentos IS NULL LIMIT 1
$$;

-- TOLVA ---------------------------------------------------------------------

CREATE FUNCTION tolva.pkg_sessao__usuario() RETURNS varchar LANGUAGE sql STABLE AS
  $$ SELECT tolva.sessao__usuario() $$;
CREATE FUNCTION tolva.pkg_sessao__data_hora() RETURNS timestamp(0) LANGUAGE sql STABLE AS
  $$ SELECT tolva.sessao__agora() $$;

CREATE FUNCTION tolva.set_nls_parameters() RETURNS void LANGUAGE sql AS $$
  SELECT tolva.sessao__define('nls_date_format', 'DD/MM/YYYY');
  SELECT tolva.sessao__define('nls_numeric_characters', ',.');
$$;

CREATE FUNCTION tolva.pkg_tolva__set_empresa(p_empresa numeric) RETURNS void LANGUAGE sql AS
  $$ SELECT tolva.sessao__define('empresa', trim_scale(p_empresa)::text) $$;
CREATE FUNCTION tolva.pkg_tolva__get_empresa() RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva.sessao__valor('empresa')::numeric $$;

-- The rights are read by the user's name as the session gives it.
CREATE INDEX ix_direito_usuario_usuario ON tolva.direito_usuario (upper(usuario));
-- A right set for the session by the host wins; otherwise the user's row.
CREATE FUNCTION tolva.pkg_tolva__direito(p_direito text) RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
  v numeric;
BEGIN
  IF tolva.sessao__definido(lower(p_direito)) THEN
    RETURN tolva.sessao__valor(lower(p_direito))::numeric;
  END IF;
  EXECUTE format('SELECT %I FROM tolva.direito_usuario WHERE upper(usuario) = $1', lower(p_direito))
     INTO v USING tolva.sessao__usuario();
  RETURN v;
END
$$;
CREATE FUNCTION tolva.pkg_tolva__get_no_insert() RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva.pkg_tolva__direito('NO_INSERT') $$;
CREATE FUNCTION tolva.pkg_tolva__get_no_update() RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva.pkg_tolva__direito('NO_UPDATE') $$;
CREATE FUNCTION tolva.pkg_tolva__get_no_delete() RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva.pkg_tolva__direito('NO_DELETE') $$;

-- The user's text for a database error: the known classes in Portuguese, an
-- application error (ORA-20000 to ORA-20999) and a cancelled operation
-- (ORA-01013, worded by the connection with its time-out) by their own text,
-- anything else by its first line.
CREATE FUNCTION tolva.pkg_erro__mensagem_erro(p_erro text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_linha text := btrim(split_part(p_erro, E'\n', 1));
  v_codigo text;
  v_texto text;
  v_campo text;
  v_tamanho text;
  v_maximo text;
BEGIN
  IF p_erro IS NULL OR p_erro = '' THEN
    RETURN NULL;
  END IF;
  v_codigo := substring(v_linha FROM 'ORA-(\d{5})');
  IF v_codigo IS NULL THEN
    RETURN v_linha;
  END IF;
  IF v_codigo::int BETWEEN 20000 AND 20999 OR v_codigo = '01013' THEN
    v_texto := btrim(substr(v_linha, position('ORA-' || v_codigo IN v_linha) + 9));
    IF left(v_texto, 1) = ':' THEN
      v_texto := btrim(substr(v_texto, 2));
    END IF;
    IF position('ORA-' IN v_texto) > 0 THEN
      v_texto := left(v_texto, position('ORA-' IN v_texto) - 1);
    END IF;
    RETURN btrim(v_texto);
  END IF;
  -- ORA-12899 names the column and both lengths when the database knows
  -- them; each part it leaves out is left out of the message too.
  IF v_codigo = '12899' THEN
    v_campo := substring(v_linha FROM 'column (?:"[^"]*"\.)*"([^"]+)"');
    v_tamanho := substring(v_linha FROM 'actual: (\d+)');
    v_maximo := substring(v_linha FROM 'maximum: (\d+)');
    v_texto := 'O texto informado' || coalesce(' para o campo ' || v_campo, '');
    IF v_tamanho IS NOT NULL AND v_maximo IS NOT NULL THEN
      RETURN v_texto || ' tem ' || v_tamanho || ' caracteres; o máximo é ' || v_maximo || '.';
    END IF;
    RETURN v_texto || ' é maior do que o campo comporta' || coalesce(' (máximo de ' || v_maximo || ' caracteres)', '') || '.';
  END IF;
  RETURN CASE v_codigo
    WHEN '00001' THEN 'Registro já cadastrado: a chave informada já existe.'
    WHEN '01400' THEN 'Campo obrigatório não informado.'
    WHEN '02291' THEN 'Registro relacionado não encontrado.'
    WHEN '02292' THEN 'O registro não pode ser excluído porque existem registros dependentes.'
    WHEN '01476' THEN 'Divisão por zero.'
    WHEN '00942' THEN 'Tabela ou visão inexistente.'
    WHEN '00904' THEN 'Coluna inválida.'
    WHEN '01722' THEN 'Número inválido.'
    WHEN '01839' THEN 'Data inválida: o dia informado não existe nesse mês.'
    WHEN '01841' THEN 'Data inválida: o ano deve estar entre 1 e 9999.'
    WHEN '01843' THEN 'Data inválida: o mês deve estar entre 1 e 12.'
    WHEN '01847' THEN 'Data inválida: o dia deve estar entre 1 e o último dia do mês.'
    WHEN '01850' THEN 'Hora inválida: a hora deve estar entre 0 e 23.'
    WHEN '01851' THEN 'Hora inválida: os minutos devem estar entre 0 e 59.'
    WHEN '01852' THEN 'Hora inválida: os segundos devem estar entre 0 e 59.'
    WHEN '01830' THEN 'Data inválida: o texto informado vai além do formato da data.'
    WHEN '01861' THEN 'Data inválida: o texto informado não corresponde ao formato da data.'
    WHEN '01426' THEN 'Número grande demais para ser gravado.'
    WHEN '01438' THEN 'O valor informado é maior do que o campo comporta.'
    WHEN '01031' THEN 'Privilégios insuficientes.'
    WHEN '00060' THEN 'Conflito com outra sessão ao gravar: nada foi gravado; tente de novo.'
    WHEN '03113' THEN 'A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. Tente novamente.'
    WHEN '03114' THEN 'A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. Tente novamente.'
    WHEN '00911' THEN 'O texto informado contém um caractere nulo (código 0), que não pode ser gravado.'
    WHEN '00054' THEN 'O registro está em uso por outra sessão, que não o liberou a tempo; a operação não foi gravada. Tente novamente.'
    WHEN '08177' THEN 'Conflito com outra sessão ao gravar: nada foi gravado; tente de novo.'
    WHEN '25408' THEN 'A conexão com o servidor de banco de dados caiu enquanto a gravação era confirmada, e não é possível saber se ela foi gravada. Antes de gravar de novo, feche e abra a tela e confira se o registro já está lá: se estiver, não grave outra vez.'
    WHEN '00018' THEN 'O servidor de banco de dados já tem o número máximo de sessões; tente de novo em alguns instantes.'
    WHEN '01653' THEN 'O disco do servidor de banco de dados está cheio; a operação não foi gravada.'
    WHEN '04030' THEN 'O servidor de banco de dados ficou sem memória; a operação não foi gravada. Tente novamente.'
    ELSE v_linha END;
END
$$;

CREATE FUNCTION tolva.permissao_empresa(p_empresa numeric) RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN p_empresa IS NULL THEN 0
              WHEN EXISTS (SELECT 1 FROM tolva.empresa_usuario
                            WHERE upper(usuario) = tolva.sessao__usuario() AND codigo_empresa = p_empresa) THEN 1
              ELSE 0 END
$$;

-- Punctuation by a pattern of '9's; text of another length comes back as is.
-- Documents stored as numbers lose their leading zeros.
CREATE FUNCTION tolva.formata__documento(p_valor text, p_mascara text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_digitos text := regexp_replace(coalesce(p_valor, ''), '[^0-9]', '', 'g');
  v_tamanho int := length(p_mascara) - length(replace(p_mascara, '9', ''));
  v_saida text := '';
  v_i int := 0;
  v_c text;
BEGIN
  IF p_valor IS NULL OR p_valor = '' THEN
    RETURN NULL;
  END IF;
  IF v_digitos = '' OR length(v_digitos) > v_tamanho THEN
    RETURN p_valor;
  END IF;
  v_digitos := lpad(v_digitos, v_tamanho, '0');
  FOREACH v_c IN ARRAY regexp_split_to_array(p_mascara, '') LOOP
    IF v_c = '9' THEN
      v_i := v_i + 1;
      v_saida := v_saida || substr(v_digitos, v_i, 1);
    ELSE
      v_saida := v_saida || v_c;
    END IF;
  END LOOP;
  RETURN v_saida;
END
$$;
CREATE FUNCTION tolva.formata_cnpj(p text) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT tolva.formata__documento(p, '99.999.999/9999-99') $$;
CREATE FUNCTION tolva.formata_cnpj(p numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT tolva.formata_cnpj(trim_scale(p)::text) $$;
CREATE FUNCTION tolva.formata_cpf(p text) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT tolva.formata__documento(p, '999.999.999-99') $$;
CREATE FUNCTION tolva.formata_cpf(p numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT tolva.formata_cpf(trim_scale(p)::text) $$;

-- A state registration in groups of three digits; "ISENTO" and other words
-- stay as typed.
CREATE FUNCTION tolva.formata_rg_inscricao(p text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_texto text := btrim(p);
  v_digitos text;
  v_saida text := '';
  v_i int := 1;
BEGIN
  IF p IS NULL OR p = '' THEN
    RETURN NULL;
  END IF;
  IF v_texto !~ '^[0-9./ -]+$' THEN
    RETURN v_texto;
  END IF;
  v_digitos := regexp_replace(v_texto, '[^0-9]', '', 'g');
  WHILE v_i <= length(v_digitos) LOOP
    IF v_saida <> '' THEN
      v_saida := v_saida || '.';
    END IF;
    v_saida := v_saida || substr(v_digitos, v_i, 3);
    v_i := v_i + 3;
  END LOOP;
  RETURN v_saida;
END
$$;
CREATE FUNCTION tolva.formata_rg_inscricao(p numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT tolva.formata_rg_inscricao(trim_scale(p)::text) $$;

-- The text aggregate: the distinct values of a group, sorted (as numbers
-- when all are, numbers before words otherwise) and joined by ', '. Values
-- that would pass the limit are left out whole, so the list never ends in a
-- cut value.
CREATE TYPE tolva.concatena_distintos__estado AS (limite int, valores text[]);
CREATE FUNCTION tolva.concatena_distintos__passo(p_estado tolva.concatena_distintos__estado, p_valor text, p_limite numeric)
RETURNS tolva.concatena_distintos__estado LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_texto text := btrim(p_valor);
BEGIN
  IF p_estado IS NULL THEN
    p_estado := ROW(0, ARRAY[]::text[]);
  END IF;
  IF p_limite IS NOT NULL THEN
    p_estado.limite := p_limite::int;
  END IF;
  IF v_texto IS NOT NULL AND v_texto <> '' AND NOT (v_texto = ANY (p_estado.valores)) THEN
    p_estado.valores := p_estado.valores || v_texto;
  END IF;
  RETURN p_estado;
END
$$;
CREATE FUNCTION tolva.concatena_distintos__passo(p_estado tolva.concatena_distintos__estado, p_valor numeric, p_limite numeric)
RETURNS tolva.concatena_distintos__estado LANGUAGE sql IMMUTABLE AS
  $$ SELECT tolva.concatena_distintos__passo(p_estado, trim_scale(p_valor)::text, p_limite) $$;
CREATE FUNCTION tolva.concatena_distintos__passo(p_estado tolva.concatena_distintos__estado, p_valor text)
RETURNS tolva.concatena_distintos__estado LANGUAGE sql IMMUTABLE AS
  $$ SELECT tolva.concatena_distintos__passo(p_estado, p_valor, NULL::numeric) $$;
CREATE FUNCTION tolva.concatena_distintos__passo(p_estado tolva.concatena_distintos__estado, p_valor numeric)
RETURNS tolva.concatena_distintos__estado LANGUAGE sql IMMUTABLE AS
  $$ SELECT tolva.concatena_distintos__passo(p_estado, trim_scale(p_valor)::text, NULL::numeric) $$;
CREATE FUNCTION tolva.concatena_distintos__fim(p_estado tolva.concatena_distintos__estado) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_saida text := '';
  v_proximo text;
  v text;
BEGIN
  IF p_estado IS NULL THEN
    RETURN NULL;
  END IF;
  FOR v IN
    SELECT x FROM unnest(p_estado.valores) AS x
     ORDER BY x !~ '^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?\s*$',
              CASE WHEN x ~ '^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?\s*$' THEN x::numeric END,
              x COLLATE "C"
  LOOP
    v_proximo := CASE WHEN v_saida = '' THEN v ELSE v_saida || ', ' || v END;
    EXIT WHEN p_estado.limite > 0 AND length(v_proximo) > p_estado.limite;
    v_saida := v_proximo;
  END LOOP;
  RETURN nullif(v_saida, '');
END
$$;
CREATE AGGREGATE tolva.concatena_distintos(text, numeric) (
  SFUNC = tolva.concatena_distintos__passo, STYPE = tolva.concatena_distintos__estado, FINALFUNC = tolva.concatena_distintos__fim);
CREATE AGGREGATE tolva.concatena_distintos(numeric, numeric) (
  SFUNC = tolva.concatena_distintos__passo, STYPE = tolva.concatena_distintos__estado, FINALFUNC = tolva.concatena_distintos__fim);
CREATE AGGREGATE tolva.concatena_distintos(text) (
  SFUNC = tolva.concatena_distintos__passo, STYPE = tolva.concatena_distintos__estado, FINALFUNC = tolva.concatena_distintos__fim);
CREATE AGGREGATE tolva.concatena_distintos(numeric) (
  SFUNC = tolva.concatena_distintos__passo, STYPE = tolva.concatena_distintos__estado, FINALFUNC = tolva.concatena_distintos__fim);

-- TOLVA_FIN -------------------------------------------------------------------

-- A routine that is a mere expression is plain SQL, which the planner
-- inlines into the statement that calls it. One that reads tables cannot be
-- inlined (a sub-select keeps PostgreSQL from it), and as SQL it is planned
-- again on every call it gets from another routine: a browse's row cost a
-- millisecond and more so. Those are PL/pgSQL, whose plans the session
-- keeps.
-- A PL/pgSQL call made from another runs statements of its own, and a
-- browse calls its value routines on every row: a value routine is one
-- PL/pgSQL statement, and what routines share is SQL returning a table,
-- which the planner takes into the statement that reads it even where it
-- reads tables. The fixed result is looked for before the value is
-- computed, as the file's routines do.
-- Each of their statements finds its rows by key, whatever the values, so a
-- routine that reads tables is planned once per session for all values: the
-- server would plan its statement again on each of the first calls a session
-- makes, and on every call after them where it judged the plan for all values
-- dearer, which cost a new session's first browse a score of plans. And it
-- is planned for tables whose pages are in memory, as a clerk's are: costed
-- for a disk, a table of a few pages is read whole on every call rather than
-- by its key, a third of what a browse's row spent.

-- The national currency, read once by the statement that takes it in.
CREATE FUNCTION tolva_fin.moeda_nacional__() RETURNS TABLE (moeda numeric) LANGUAGE sql STABLE AS
  $$ SELECT coalesce((SELECT moeda_nacional FROM tolva.config_tolva LIMIT 1), 1) $$;

-- The day of a date argument; a missing date means today.
CREATE FUNCTION tolva_fin.dia__(p timestamp) RETURNS date LANGUAGE sql STABLE AS
  $$ SELECT coalesce(p, tolva.sessao__agora())::date $$;

-- Principal settled up to the end of a day, in the currency p_indice (the
-- national one when NULL): title payments (converted by their quotation
-- when paid in another currency), invoice payments and advances set against
-- the title, less reversals.
CREATE FUNCTION tolva_fin.liquidado__(p_titulo numeric, p_dia date, p_indice numeric) RETURNS TABLE (valor numeric)
LANGUAGE sql STABLE AS $$
  SELECT coalesce(sum(v.valor), 0) FROM (
    SELECT CASE WHEN p.moeda_pagamento IS NULL OR p.moeda_pagamento = coalesce(p_indice, n.moeda)
                     OR coalesce(p.valor_cotacao, 0) <= 0 THEN p.valor_bruto
                WHEN coalesce(p_indice, n.moeda) = n.moeda THEN p.valor_bruto * p.valor_cotacao
                ELSE p.valor_bruto / p.valor_cotacao END
      FROM tolva_fin.pagamento_titulo p CROSS JOIN tolva_fin.moeda_nacional__() n
     WHERE p.sequencial_titulo_pagar = p_titulo AND (p.data IS NULL OR p.data < p_dia + 1)
    UNION ALL
    SELECT f.valor_bruto FROM tolva_fin.pagamento_fatura f
     WHERE f.sequencial_titulo_pagar = p_titulo AND (f.data IS NULL OR f.data < p_dia + 1)
    UNION ALL
    SELECT a.valor_pago FROM tolva_fin.pagamento_tit_com_adiantamento a WHERE a.sequencial_titulo_pagar = p_titulo
    UNION ALL
    SELECT - t.valor_bruto FROM tolva_fin.estorno_pagamento_titulo t
      JOIN tolva_fin.estorno_pagamento e ON e.id_estorno_pagamento = t.id_estorno_pagamento
     WHERE t.sequencial_titulo_pagar = p_titulo AND (e.data IS NULL OR e.data < p_dia + 1)) v (valor)
$$;

-- Open value on a day: face value less rebate and settled principal (in the
-- title's currency); nothing is open once the title is settled (DATA_BAIXA
-- on or before the day). With the title's terms, which the updated value
-- reads, so that the title's row is read once.
CREATE FUNCTION tolva_fin.aberto__(p_titulo numeric, p_dia date)
RETURNS TABLE (aberto numeric, despesas numeric, multa numeric, juros_multa numeric, valor_juros numeric, mora_diaria numeric,
               juros_mora numeric, tipo_desconto text, desconto numeric, desconto_diario numeric, vencimento date, limite_desconto date)
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN t.data_baixa IS NOT NULL AND t.data_baixa::date <= p_dia THEN 0
              ELSE round(greatest(0, coalesce(t.valor, 0) - coalesce(t.abatimento, 0)
                                     - (SELECT l.valor FROM tolva_fin.liquidado__(p_titulo, p_dia, t.codigo_indice) l)), 2) END,
         t.despesas, t.multa, t.juros_multa, t.valor_juros, t.mora_diaria, t.juros_mora, t.tipo_desconto, t.desconto,
         t.desconto_diario, t.data_vencimento::date, coalesce(t.data_desconto::date, t.data_vencimento::date)
    FROM tolva_fin.titulo_pagar t WHERE t.sequencial_titulo_pagar = p_titulo
$$;

-- A value routine of a payable title, each its own statement (a shared one
-- would build the expressions of them all on every call): the fixed result
-- of p_rotina for the arguments' texts, else the value on the day.
CREATE FUNCTION tolva_fin.titulo_pagar__aberto(p_rotina text, p_argumentos text[], p_titulo numeric, p_dia date) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo(p_rotina, VARIADIC p_argumentos) r),
                   ARRAY[(SELECT a.aberto FROM tolva_fin.aberto__(p_titulo, p_dia) a)]))[1]);
END
$$;
-- Updated value on a day. Late (after the due date): open value plus
-- expenses, the fine (amount plus percentage), the fixed interest and, per
-- day late, the daily charge (amount plus percentage of the open value). On
-- time: open value plus expenses less the discount (percentage or amount)
-- up to the discount date (the due date when none) and the daily discount
-- per day before the due date. Never below zero. OFFSET 0 has the open
-- value, read many times, computed once.
CREATE FUNCTION tolva_fin.titulo_pagar__atualizado(p_rotina text, p_argumentos text[], p_titulo numeric, p_dia date) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo(p_rotina, VARIADIC p_argumentos) r), ARRAY[(
    SELECT CASE WHEN x.aberto <= 0 THEN 0 ELSE round(greatest(0,
             x.aberto + coalesce(x.despesas, 0)
             + CASE WHEN x.vencimento IS NOT NULL AND p_dia > x.vencimento
                    THEN coalesce(x.multa, 0) + x.aberto * coalesce(x.juros_multa, 0) / 100 + coalesce(x.valor_juros, 0)
                         + (p_dia - x.vencimento) * (coalesce(x.mora_diaria, 0) + x.aberto * coalesce(x.juros_mora, 0) / 100)
                    ELSE - CASE WHEN x.limite_desconto IS NULL OR p_dia <= x.limite_desconto
                                THEN CASE WHEN x.tipo_desconto = 'P' THEN x.aberto * coalesce(x.desconto, 0) / 100
                                          ELSE coalesce(x.desconto, 0) END
                                ELSE 0 END
                         - coalesce((x.vencimento - p_dia) * coalesce(x.desconto_diario, 0), 0) END), 2) END
      FROM (SELECT * FROM tolva_fin.aberto__(p_titulo, p_dia) OFFSET 0) x)]))[1]);
END
$$;

-- A fixed result, even an empty one, wins; the ARRAY tells an empty value
-- found from none found.
CREATE FUNCTION tolva_fin.valor_indice(p_indice numeric, p_data timestamp) RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce(
    (SELECT ARRAY[r.valor] FROM tolva.resultado_fixo('TOLVA_FIN.VALOR_INDICE', tolva.rotina__texto(p_indice), tolva.rotina__texto(p_data)) r),
    CASE WHEN p_indice IS NULL OR p_data IS NULL THEN ARRAY[NULL::numeric] END,
    (SELECT ARRAY[m.valor] FROM tolva_fin.movimento_indice m
      WHERE m.codigo_indice = p_indice AND m.data >= p_data::date AND m.data < p_data::date + 1 ORDER BY m.data LIMIT 1),
    (SELECT ARRAY[CASE WHEN p_indice = n.moeda THEN 1 END] FROM tolva_fin.moeda_nacional__() n)))[1]);
END
$$;

-- The species code padded to three characters, " - ", its description.
CREATE FUNCTION tolva_fin.especie(p_especie numeric) RETURNS text LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT CASE WHEN length(coalesce(codigo_especie, '')) < 3 THEN rpad(coalesce(codigo_especie, ''), 3) ELSE codigo_especie END
         || ' - ' || coalesce(descricao, '')
    FROM tolva_fin.especie_titulo WHERE sequencial_especie_titulo = p_especie);
END
$$;

-- Whom the title pays: its favoured party's name, else the favoured
-- supplier, else the client, else the supplier.
CREATE FUNCTION tolva_fin.descricao_titulo(p_titulo numeric) RETURNS text LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT coalesce(t.razao_social_favorecido, fav.razao_social, cl.razao_social, f.razao_social)
    FROM tolva_fin.titulo_pagar t
    LEFT JOIN tolva_mat.fornecedor fav ON fav.codigo_fornecedor = nullif(t.codigo_favorecido, 0)
    LEFT JOIN tolva_fin.cliente cl ON cl.codigo_cliente = t.codigo_cliente
    LEFT JOIN tolva_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
   WHERE t.sequencial_titulo_pagar = p_titulo);
END
$$;

CREATE FUNCTION tolva_fin.valor_liquido_pagar(p_titulo numeric) RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva_fin.titulo_pagar__atualizado('TOLVA_FIN.VALOR_LIQUIDO_PAGAR', ARRAY[tolva.rotina__texto(p_titulo)],
                                               p_titulo, tolva_fin.dia__(NULL)) $$;
CREATE FUNCTION tolva_fin.valor_liquido_pagar(p_titulo numeric, p_data timestamp) RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva_fin.titulo_pagar__atualizado('TOLVA_FIN.VALOR_LIQUIDO_PAGAR',
                                               ARRAY[tolva.rotina__texto(p_titulo), tolva.rotina__texto(p_data)], p_titulo, tolva_fin.dia__(p_data)) $$;

-- The account of a commitment in the unified chart: the active account whose
-- code is the commitment, of the company or of its head company.
CREATE FUNCTION tolva_fin.procura_conta_empenho(p_empenho numeric, p_empresa numeric, p_objeto_custo numeric) RETURNS numeric
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT cc.conta FROM tolva_fis.conta_contabil cc
   WHERE p_empenho IS NOT NULL AND cc.conta = p_empenho AND cc.ativa = 1
     AND (cc.codigo_empresa = p_empresa OR cc.codigo_empresa IN
          (SELECT codigo_empresa FROM tolva_fis.filial WHERE codigo_empresa_filial = p_empresa))
   ORDER BY cc.codigo_empresa = p_empresa DESC LIMIT 1);
END
$$;

CREATE FUNCTION tolva_fin.pkg_titulo_pagar__valor_aberto(p_titulo numeric) RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva_fin.titulo_pagar__aberto('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO', ARRAY[tolva.rotina__texto(p_titulo)],
                                           p_titulo, tolva_fin.dia__(NULL)) $$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__valor_aberto(p_titulo numeric, p_data timestamp) RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva_fin.titulo_pagar__aberto('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO',
                                           ARRAY[tolva.rotina__texto(p_titulo), tolva.rotina__texto(p_data)], p_titulo, tolva_fin.dia__(p_data)) $$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__valor_atualizado(p_titulo numeric, p_data timestamp) RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva_fin.titulo_pagar__atualizado('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO',
                                               ARRAY[tolva.rotina__texto(p_titulo), tolva.rotina__texto(p_data)], p_titulo, tolva_fin.dia__(p_data)) $$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__valor_liquidado(p_titulo numeric, p_data timestamp, p_indice numeric) RETURNS numeric
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO',
                     tolva.rotina__texto(p_titulo), tolva.rotina__texto(p_data), tolva.rotina__texto(p_indice)) r),
    ARRAY[(SELECT round((SELECT l.valor FROM tolva_fin.liquidado__(p_titulo, tolva_fin.dia__(p_data), coalesce(p_indice, t.codigo_indice)) l), 2)
             FROM tolva_fin.titulo_pagar t WHERE t.sequencial_titulo_pagar = p_titulo)]))[1]);
END
$$;
-- Cash paid for the title: net amounts of its payments less reversals.
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__valor_pago(p_titulo numeric) RETURNS numeric LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO', tolva.rotina__texto(p_titulo)) r),
    ARRAY[(SELECT round(coalesce((SELECT sum(valor_liquido) FROM tolva_fin.pagamento_titulo WHERE sequencial_titulo_pagar = p_titulo), 0)
                      + coalesce((SELECT sum(valor_liquido) FROM tolva_fin.pagamento_fatura WHERE sequencial_titulo_pagar = p_titulo), 0)
                      - coalesce((SELECT sum(valor_liquido) FROM tolva_fin.estorno_pagamento_titulo WHERE sequencial_titulo_pagar = p_titulo), 0), 2)
             FROM tolva_fin.titulo_pagar t WHERE t.sequencial_titulo_pagar = p_titulo)]))[1]);
END
$$;
-- 1 when this user was released to give this title this due date.
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__liberacaovencimentopagar(p_empresa numeric, p_fornecedor numeric, p_numero text,
                                                                     p_usuario text, p_vencimento timestamp) RETURNS numeric
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo('TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR',
    tolva.rotina__texto(p_empresa), tolva.rotina__texto(p_fornecedor), p_numero, p_usuario, tolva.rotina__texto(p_vencimento)) r),
    ARRAY[CASE WHEN p_vencimento IS NULL OR p_empresa IS NULL OR p_fornecedor IS NULL OR coalesce(p_numero, '') = ''
              OR coalesce(p_usuario, '') = '' THEN 0
         WHEN EXISTS (SELECT 1 FROM tolva_fin.liberacao_vencimento_pagar
                       WHERE codigo_empresa = p_empresa AND codigo_fornecedor = p_fornecedor AND numero_titulo = p_numero
                         AND upper(btrim(usuario_liberado)) = upper(btrim(p_usuario))
                         AND data_vencimento >= p_vencimento::date AND data_vencimento < p_vencimento::date + 1) THEN 1
         ELSE 0 END]))[1]);
END
$$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__liberacaovencimentopagar(p_empresa numeric, p_fornecedor numeric, p_numero numeric,
                                                                     p_usuario text, p_vencimento timestamp) RETURNS numeric
LANGUAGE sql STABLE AS
  $$ SELECT tolva_fin.pkg_titulo_pagar__liberacaovencimentopagar(p_empresa, p_fornecedor, trim_scale(p_numero)::text, p_usuario, p_vencimento) $$;

-- Titles chosen for a receipt (TOLVA.CLAUSULA_IN key 0) of one payee, one
-- column joined with ', ' in key order; the receipt's date does not narrow
-- the choice.
CREATE FUNCTION tolva_fin.escolhidos__(p_fornecedor numeric, p_coluna text) RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  v text;
BEGIN
  EXECUTE format('SELECT left(string_agg(%s, '', '' ORDER BY t.sequencial_titulo_pagar), 4000) FROM tolva_fin.titulo_pagar t '
                 ' WHERE t.codigo_fornecedor = $1 AND nullif(t.%I::text, '''') IS NOT NULL'
                 '   AND t.sequencial_titulo_pagar IN (SELECT numero FROM tolva.clausula_in WHERE chave = 0)',
                 CASE WHEN p_coluna LIKE 'data\_%' THEN format('to_char(t.%I, ''DD/MM/YYYY'')', p_coluna) ELSE format('t.%I::text', p_coluna) END,
                 p_coluna)
     INTO v USING p_fornecedor;
  RETURN v;
END
$$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__concatena_numero_titulo(p_fornecedor numeric, p_data timestamp) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT tolva_fin.escolhidos__(p_fornecedor, 'numero_titulo') $$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__concatena_data_emissao(p_fornecedor numeric, p_data timestamp) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT tolva_fin.escolhidos__(p_fornecedor, 'data_emissao') $$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__concatena_data_vencimento(p_fornecedor numeric, p_data timestamp) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT tolva_fin.escolhidos__(p_fornecedor, 'data_vencimento') $$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__concatena_obs_titulo_recibo(p_fornecedor numeric, p_data timestamp) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT tolva_fin.escolhidos__(p_fornecedor, 'observacao') $$;

-- Open value of a receivable: its value less the links liquidated by the
-- day; the fixed result for the arguments' texts wins.
CREATE FUNCTION tolva_fin.receber_aberto__(p_argumentos text[], p_titulo numeric, p_dia date) RETURNS numeric LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo('TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO', VARIADIC p_argumentos) r),
    ARRAY[(SELECT round(greatest(0, coalesce(t.valor - coalesce((SELECT sum(m.valor) FROM tolva_fin.recebimento_fatura r
                                                                   JOIN tolva_fin.movimento_contrato_cambio m
                                                                     ON m.id_movimento_contrato_cambio = r.id_movimento_contrato_cambio
                                                                  WHERE r.sequencial_titulo_receber = t.sequencial_titulo_receber
                                                                    AND m.data_liquidacao < p_dia + 1), 0), 0)), 2)
             FROM tolva_fin.titulo_receber t WHERE t.sequencial_titulo_receber = p_titulo)]))[1]);
END
$$;
CREATE FUNCTION tolva_fin.pkg_titulo_receber__valor_aberto(p_titulo numeric) RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva_fin.receber_aberto__(ARRAY[tolva.rotina__texto(p_titulo)], p_titulo, tolva_fin.dia__(NULL)) $$;
CREATE FUNCTION tolva_fin.pkg_titulo_receber__valor_aberto(p_titulo numeric, p_data timestamp) RETURNS numeric LANGUAGE sql STABLE AS
  $$ SELECT tolva_fin.receber_aberto__(ARRAY[tolva.rotina__texto(p_titulo), tolva.rotina__texto(p_data)], p_titulo, tolva_fin.dia__(p_data)) $$;

-- Value of an export invoice in its own currency: shipped weight (or
-- quantity) times unit value over its containers.
CREATE FUNCTION tolva_fin.valor_invoice__(p_invoice numeric) RETURNS TABLE (valor numeric) LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT sum((CASE WHEN p.tipo_unidade = 'P' THEN p.peso_expedido
                                    ELSE coalesce(p.quantidade_expedido, p.quantidade) END) * p.valor)
                     FROM tolva_ven.container c
                     JOIN tolva_ven.container_produto p ON p.id_container = c.id_container
                    WHERE c.id_invoice = i.id_invoice), 0)
    FROM tolva_ven.invoice i WHERE i.id_invoice = p_invoice
$$;

-- Balance of an invoice: its value less the amount already linked to
-- contracts, leaving out one movement; optionally only links dated up to a
-- day and only links to contracts of one operation ('F' counts as 'P'). A
-- fixed result of the routine p_rotina for the arguments' texts wins.
CREATE FUNCTION tolva_fin.saldo_invoice__(p_rotina text, p_argumentos text[], p_invoice numeric, p_movimento numeric, p_dia date,
                                          p_operacao text) RETURNS numeric LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo(p_rotina, VARIADIC p_argumentos) r),
    ARRAY[round((SELECT v.valor FROM tolva_fin.valor_invoice__(p_invoice) v)
                - coalesce((SELECT sum(m.valor) FROM tolva_fin.movimento_contrato_cambio m
                              LEFT JOIN tolva_fin.contrato_cambio cc ON cc.id_contrato_cambio = m.id_contrato_cambio
                             WHERE m.id_invoice = p_invoice AND m.id_movimento_contrato_cambio IS DISTINCT FROM p_movimento
                               AND (p_dia IS NULL OR coalesce(m.data_movimento, m.data_criacao::date) < p_dia + 1)
                               AND (coalesce(p_operacao, '') = ''
                                    OR (CASE WHEN cc.operacao = 'F' THEN 'P' ELSE cc.operacao END)
                                       = (CASE WHEN p_operacao = 'F' THEN 'P' ELSE p_operacao END))), 0), 2)]))[1]);
END
$$;

-- Contract balance left to link: its total less the contract-currency value
-- of its other links, in the invoice's currency through the movement's
-- invoice-to-contract rate when the movement has one; NULL for no contract.
CREATE FUNCTION tolva_fin.pkg_movimento_contrato_cambio__retorna_saldo_contrato(p_movimento numeric, p_contrato numeric) RETURNS numeric
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo('TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO',
                                                                    tolva.rotina__texto(p_movimento), tolva.rotina__texto(p_contrato)) r),
    ARRAY[(SELECT round(CASE WHEN coalesce(x.taxa, 0) > 0 THEN x.saldo / x.taxa ELSE x.saldo END, 2)
             FROM (SELECT coalesce(c.valor_total, 0)
                          - coalesce((SELECT sum(coalesce(m.valor_moeda_contrato, m.valor)) FROM tolva_fin.movimento_contrato_cambio m
                                       WHERE m.id_contrato_cambio = p_contrato
                                         AND m.id_movimento_contrato_cambio IS DISTINCT FROM p_movimento), 0) AS saldo,
                          (SELECT m.taxa_conversao_invoice FROM tolva_fin.movimento_contrato_cambio m
                            WHERE m.id_movimento_contrato_cambio = p_movimento) AS taxa
                     FROM tolva_fin.contrato_cambio c WHERE c.id_contrato_cambio = p_contrato OFFSET 0) x)]))[1]);
END
$$;
-- Financial balance of the invoice at the link date: links dated up to it.
CREATE FUNCTION tolva_fin.pkg_movimento_contrato_cambio__retorna_saldo_invoice_financ(p_movimento numeric, p_invoice numeric,
                                                                                      p_data timestamp) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT tolva_fin.saldo_invoice__('TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC',
                                   ARRAY[tolva.rotina__texto(p_movimento), tolva.rotina__texto(p_invoice), tolva.rotina__texto(p_data)],
                                   p_invoice, p_movimento, tolva_fin.dia__(p_data), NULL)
$$;
-- Balance left to apply: every other link, whatever its date (invoice first).
CREATE FUNCTION tolva_fin.pkg_movimento_contrato_cambio__retorna_saldo_aplicacao(p_invoice numeric, p_movimento numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT tolva_fin.saldo_invoice__('TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_APLICACAO',
                                   ARRAY[tolva.rotina__texto(p_invoice), tolva.rotina__texto(p_movimento)], p_invoice, p_movimento, NULL, NULL)
$$;
-- Balance for one operation: links to contracts of that operation up to the day.
CREATE FUNCTION tolva_fin.pkg_movimento_contrato_cambio__retorna_saldo_invoice(p_movimento numeric, p_invoice numeric,
                                                                               p_data timestamp, p_operacao text) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT tolva_fin.saldo_invoice__('TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE',
                                   ARRAY[tolva.rotina__texto(p_movimento), tolva.rotina__texto(p_invoice), tolva.rotina__texto(p_data), p_operacao],
                                   p_invoice, p_movimento, tolva_fin.dia__(p_data), p_operacao)
$$;

-- Received amount in the invoice's currency: the liquidated link plus
-- additions less discounts of the receipt.
CREATE FUNCTION tolva_fin.pkg_recebimento_fatura__valor_recebimento_moeda(p_recebimento numeric) RETURNS numeric LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT (coalesce((SELECT ARRAY[r.valor] FROM tolva.resultado_fixo('TOLVA_FIN.PKG_RECEBIMENTO_FATURA.VALOR_RECEBIMENTO_MOEDA',
                                                                    tolva.rotina__texto(p_recebimento)) r),
    ARRAY[(SELECT round(coalesce(m.valor, 0) + coalesce(r.acrescimo1, 0) + coalesce(r.acrescimo2, 0)
                        - coalesce(r.desconto1, 0) - coalesce(r.desconto2, 0), 2)
             FROM tolva_fin.recebimento_fatura r
             LEFT JOIN tolva_fin.movimento_contrato_cambio m ON m.id_movimento_contrato_cambio = r.id_movimento_contrato_cambio
            WHERE r.sequencial_recebimento_fatura = p_recebimento)]))[1]);
END
$$;

-- A kind listed for some users is theirs alone; an unlisted kind is open to all.
CREATE FUNCTION tolva_fin.pkg_ocorrencia_pagar__permissao_usuario(p_ocorrencia numeric) RETURNS numeric LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM tolva_fin.ocorrencia_pagar_usuario WHERE id_ocorrencia_pagar = p_ocorrencia)
                OR EXISTS (SELECT 1 FROM tolva_fin.ocorrencia_pagar_usuario
                            WHERE id_ocorrencia_pagar = p_ocorrencia AND upper(usuario) = tolva.sessao__usuario()) THEN 1 ELSE 0 END);
END
$$;

-- TOLVA_FIS, TOLVA_GER, TOLVA_MAT ---------------------------------------------

-- Account codes are hierarchical by prefix (3, 31, 3101): an account has
-- children when an account of its company extends its code.
CREATE FUNCTION tolva_fis.pkg_conta_contabil__possui_filhos(p_conta numeric) RETURNS numeric LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan SET random_page_cost = 1.1 AS $$
BEGIN
  RETURN (
  SELECT CASE WHEN EXISTS (
    SELECT 1 FROM tolva_fis.conta_contabil p, tolva_fis.conta_contabil f
     WHERE p.codigo_conta_contabil = p_conta AND f.codigo_empresa IS NOT DISTINCT FROM p.codigo_empresa
       AND f.codigo_conta_contabil <> p.codigo_conta_contabil
       AND length(trim_scale(f.conta)::text) > length(trim_scale(p.conta)::text)
       AND left(trim_scale(f.conta)::text, length(trim_scale(p.conta)::text)) = trim_scale(p.conta)::text) THEN 1 ELSE 0 END);
END
$$;

-- The accounting of this session queues its inconsistencies; recording moves
-- them into the session's own INCONSISTENCIA_CONTABILIZACAO.
CREATE FUNCTION tolva_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO tolva_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro FROM tolva_fis.inconsistencia_pendente;
  DELETE FROM tolva_fis.inconsistencia_pendente;
END
$$;
CREATE FUNCTION tolva_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM tolva_fis.inconsistencia_pendente;
END
$$;

-- Writes cost lines of a title that share an amount by weight, in cents;
-- the last line takes the rounding rest so the lines add up to the amount.
CREATE FUNCTION tolva_fin.grava_custos__(p_titulo numeric, p_empenhos numeric[], p_objetos numeric[], p_pesos numeric[],
                                         p_valor numeric, p_origem text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  v_pesos numeric := 0;
  v_gravado numeric := 0;
  v_valor numeric;
  n int := coalesce(array_length(p_pesos, 1), 0);
BEGIN
  FOR i IN 1 .. n LOOP
    v_pesos := v_pesos + coalesce(p_pesos[i], 0);
  END LOOP;
  IF n = 0 OR v_pesos <= 0 OR coalesce(p_valor, 0) <= 0 THEN
    RETURN;
  END IF;
  FOR i IN 1 .. n LOOP
    v_valor := CASE WHEN i = n THEN round(p_valor - v_gravado, 2) ELSE round(p_valor * coalesce(p_pesos[i], 0) / v_pesos, 2) END;
    v_gravado := v_gravado + v_valor;
    INSERT INTO tolva_fin.custo_titulo_pagar (id_custo_titulo_pagar, sequencial_titulo_pagar, codigo_objeto_custo, codigo_empenho, valor, origem)
    VALUES (nextval('tolva_fin.sq_custo_titulo_pagar'), p_titulo, p_objetos[i], p_empenhos[i], v_valor, p_origem);
  END LOOP;
END
$$;

-- Shares the part of the title's value not yet distributed by the table's
-- percentages; a fully distributed title gets no new lines.
CREATE FUNCTION tolva_ger.pkg_tabela_rateio_item__incluir_custo_titulo_pagar(p_tabela numeric, p_titulo numeric) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_resto numeric;
  v_empenhos numeric[];
  v_objetos numeric[];
  v_pesos numeric[];
BEGIN
  SELECT t.valor - coalesce((SELECT sum(valor) FROM tolva_fin.custo_titulo_pagar c
                              WHERE c.sequencial_titulo_pagar = t.sequencial_titulo_pagar), 0)
    INTO v_resto FROM tolva_fin.titulo_pagar t WHERE t.sequencial_titulo_pagar = p_titulo;
  SELECT array_agg(codigo_empenho ORDER BY ctid), array_agg(codigo_objeto_custo ORDER BY ctid), array_agg(percentual ORDER BY ctid)
    INTO v_empenhos, v_objetos, v_pesos FROM tolva_ger.tabela_rateio_item WHERE id_tabela_rateio = p_tabela;
  PERFORM tolva_fin.grava_custos__(p_titulo, v_empenhos, v_objetos, v_pesos, v_resto, NULL);
END
$$;

-- Replaces the title's lines by the invoice's distribution scaled to the
-- title's value (the title is one instalment of the invoice). The due date
-- does not change the distribution.
CREATE FUNCTION tolva_mat.pkg_nota_entrada_custo__gera_custo_titulo_pagar(p_nota numeric, p_titulo numeric, p_vencimento timestamp)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  v_empenhos numeric[];
  v_objetos numeric[];
  v_pesos numeric[];
BEGIN
  SELECT array_agg(codigo_empenho ORDER BY ctid), array_agg(codigo_objeto_custo ORDER BY ctid), array_agg(valor ORDER BY ctid)
    INTO v_empenhos, v_objetos, v_pesos FROM tolva_mat.nota_entrada_custo WHERE sequencial_nota_entrada = p_nota;
  IF v_pesos IS NULL THEN
    RETURN;
  END IF;
  DELETE FROM tolva_fin.custo_titulo_pagar WHERE sequencial_titulo_pagar = p_titulo;
  PERFORM tolva_fin.grava_custos__(p_titulo, v_empenhos, v_objetos, v_pesos,
                                   (SELECT valor FROM tolva_fin.titulo_pagar WHERE sequencial_titulo_pagar = p_titulo), 'M');
END
$$;

-- 'B' (blocked) for a supplier whose registered entity is inactive,
-- otherwise the supplier's own situation.
CREATE FUNCTION tolva_mat.situacao_fornecedor(p_fornecedor numeric) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN e.ativa = 0 THEN 'B' ELSE f.situacao END
    FROM tolva_mat.fornecedor f LEFT JOIN tolva_ven.entidade e ON e.id_entidade = f.id_entidade
   WHERE f.codigo_fornecedor = p_fornecedor
$$;

-- The stand-in keeps no purchase orders, so an invoice names none.
CREATE FUNCTION tolva_mat.pkg_ordem_compra_entregue__concatena_ordem_compra(p_nota numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT NULL::text $$;

-- The dictionary ---------------------------------------------------------------

-- Every column of the module's schemas (tables, views and the session
-- objects) with its Oracle type, as the embedded file's ALL_TAB_COLUMNS.
CREATE VIEW public.all_tab_columns AS
  SELECT upper(c.table_schema)::varchar AS owner,
         upper(c.table_name)::varchar AS table_name,
         upper(c.column_name)::varchar AS column_name,
         (CASE WHEN c.data_type = 'numeric' THEN 'NUMBER'
               WHEN c.data_type LIKE 'timestamp%' OR c.data_type = 'date' THEN 'DATE'
               WHEN c.data_type = 'character varying' THEN 'VARCHAR2'
               WHEN c.data_type = 'bytea' THEN 'BLOB'
               WHEN c.data_type = 'text' THEN 'CLOB'
               ELSE upper(c.data_type) END)::varchar AS data_type,
         (CASE WHEN c.character_maximum_length IS NOT NULL THEN c.character_maximum_length
               WHEN c.data_type = 'numeric' THEN 22
               WHEN c.data_type LIKE 'timestamp%' THEN 7
               ELSE 4000 END)::numeric AS data_length,
         (CASE WHEN c.is_nullable = 'NO' THEN 'N' ELSE 'Y' END)::varchar AS nullable,
         c.ordinal_position::numeric AS column_id
    FROM information_schema.columns c
   WHERE c.table_schema IN ('tolva', 'tolva_fin', 'tolva_fis', 'tolva_ger', 'tolva_mat', 'tolva_ven', 'tolva_rh',
                            'tolva_pcp', 'tolva_pec', 'tolva_acad');
