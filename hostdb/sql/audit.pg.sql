-- What the server stamps and keeps on its own, whatever a clerk's session
-- sends: who and when (from the login and the server's clock), the locks of
-- an approved title, the approval itself, and traces no clerk can change.
-- Run after the grants and the policies, and again after an upgrade.

-- Whose sessions may fix the clock and the user (tolva.server_clock,
-- tolva.user_name), as the tests do: a superuser's, and those of the role
-- the DBA named when granting ($RELOGIO, none when he named none), never a
-- clerk's.
CREATE OR REPLACE FUNCTION tolva.sessao__confiavel() RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = session_user), false)
      OR (coalesce(pg_catalog.pg_has_role(session_user, pg_catalog.to_regrole(nullif('$RELOGIO', '')), 'MEMBER'), false)
          AND NOT coalesce(pg_catalog.pg_has_role(session_user, pg_catalog.to_regrole('$PAPEL_TEXTO'), 'MEMBER'), false))
$$;

-- Titles ----------------------------------------------------------------------

-- The approval is written by tolva_fin.titulo_pagar__aprova alone: the
-- clerks change every column of a title but its three approval columns.
REVOKE UPDATE ON tolva_fin.titulo_pagar FROM $PAPEL;
DO $colunas$
BEGIN
  EXECUTE format('GRANT UPDATE (%s) ON tolva_fin.titulo_pagar TO $PAPEL',
    (SELECT string_agg(quote_ident(column_name), ', ' ORDER BY ordinal_position) FROM information_schema.columns
      WHERE table_schema = 'tolva_fin' AND table_name = 'titulo_pagar'
        AND column_name NOT IN ('situacao_aprovacao', 'usuario_aprovacao_pagto', 'data_aprovacao_pagto')));
END
$colunas$;

-- A clerk's title is his: created by the login, whatever the row says, and
-- it stays whose it was. A new title starts unapproved.
CREATE OR REPLACE FUNCTION tolva_fin.titulo_pagar__carimbo() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  -- A superuser's session, or the approval running as the owner.
  IF tolva.sessao__confiavel() OR coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = current_user), false) THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    NEW.usuario_criacao := tolva.sessao__usuario();
    IF coalesce(NEW.situacao_aprovacao, 'N') <> 'N' OR NEW.usuario_aprovacao_pagto IS NOT NULL OR NEW.data_aprovacao_pagto IS NOT NULL THEN
      RAISE EXCEPTION 'ORA-20001: Um título só é aprovado pela aprovação de títulos.' USING ERRCODE = '42501';
    END IF;
  ELSE
    NEW.usuario_criacao := OLD.usuario_criacao;
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS titulo_pagar__carimbo ON tolva_fin.titulo_pagar;
CREATE TRIGGER titulo_pagar__carimbo BEFORE INSERT OR UPDATE ON tolva_fin.titulo_pagar
  FOR EACH ROW EXECUTE FUNCTION tolva_fin.titulo_pagar__carimbo();

-- What the title detail disables for an approved or visaed title the server
-- refuses too: the header but its number, notes and company (a forecast
-- keeps its header), the payee of an approved title whose species needs
-- approval, and where the money goes (the payee's bank account) of any.
CREATE OR REPLACE FUNCTION tolva_fin.titulo_pagar__aprovado() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF coalesce(OLD.situacao_aprovacao, 'N') NOT IN ('A', 'V')
     OR coalesce((SELECT c.aprovacao_pagamento FROM tolva.config_tolva c LIMIT 1), 0) <> 1 THEN
    RETURN NEW;
  END IF;
  IF (coalesce(OLD.origem, '') <> 'P'
      AND (ROW(NEW.valor, NEW.codigo_fornecedor, NEW.sequencial_especie_titulo, NEW.origem, NEW.codigo_indice, NEW.codigo_empresa_local,
               NEW.data_emissao, NEW.data_vencimento_original, NEW.data_vencimento, NEW.desconto, NEW.tipo_desconto, NEW.data_desconto)
           IS DISTINCT FROM
           ROW(OLD.valor, OLD.codigo_fornecedor, OLD.sequencial_especie_titulo, OLD.origem, OLD.codigo_indice, OLD.codigo_empresa_local,
               OLD.data_emissao, OLD.data_vencimento_original, OLD.data_vencimento, OLD.desconto, OLD.tipo_desconto, OLD.data_desconto)))
     OR ROW(NEW.codigo_banco_fornecedor, NEW.codigo_agencia_fornecedor, NEW.digito_agencia_fornecedor, NEW.conta_corrente_fornecedor,
            NEW.digito_conta_fornecedor, NEW.tipo_conta, NEW.id_conta_corrente_entidade, NEW.cnpj_cpf_favorecido)
        IS DISTINCT FROM
        ROW(OLD.codigo_banco_fornecedor, OLD.codigo_agencia_fornecedor, OLD.digito_agencia_fornecedor, OLD.conta_corrente_fornecedor,
            OLD.digito_conta_fornecedor, OLD.tipo_conta, OLD.id_conta_corrente_entidade, OLD.cnpj_cpf_favorecido) THEN
    RAISE EXCEPTION 'ORA-20001: Atenção! O título está aprovado ou vistado: o valor, as datas e os dados bancários do favorecido não podem ser alterados; caso necessário desfaça o processo de aprovação!'
      USING ERRCODE = '42501';
  END IF;
  IF OLD.situacao_aprovacao = 'A' AND NEW.codigo_favorecido IS DISTINCT FROM OLD.codigo_favorecido
     AND coalesce((SELECT e.necessita_aprovacao FROM tolva_fin.especie_titulo e
                    WHERE e.sequencial_especie_titulo = OLD.sequencial_especie_titulo), 0) = 1 THEN
    RAISE EXCEPTION 'ORA-20001: Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário desfaça o processo de aprovação!'
      USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS titulo_pagar__aprovado ON tolva_fin.titulo_pagar;
CREATE TRIGGER titulo_pagar__aprovado BEFORE UPDATE ON tolva_fin.titulo_pagar
  FOR EACH ROW EXECUTE FUNCTION tolva_fin.titulo_pagar__aprovado();

-- The payment instructions of an approved or visaed title keep where the
-- money goes: no instruction added or taken away, no payee account, PIX key
-- or bar code changed.
CREATE OR REPLACE FUNCTION tolva_fin.titulo_pagar_modalidade__aprovado() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  v_velha tolva_fin.titulo_pagar_modalidade;
  v_nova tolva_fin.titulo_pagar_modalidade;
BEGIN
  IF TG_OP <> 'INSERT' THEN
    v_velha := OLD;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    v_nova := NEW;
  END IF;
  IF (TG_OP <> 'INSERT' AND tolva_fin.titulo_pagar__travado(v_velha.sequencial_titulo_pagar, false))
     OR (TG_OP <> 'DELETE' AND tolva_fin.titulo_pagar__travado(v_nova.sequencial_titulo_pagar, false)) THEN
    IF TG_OP <> 'UPDATE'
       OR ROW(v_nova.sequencial_titulo_pagar, v_nova.valor, v_nova.modalidade_pagamento, v_nova.codigo_banco_fornecedor,
              v_nova.codigo_agencia_fornecedor, v_nova.digito_agencia_fornecedor, v_nova.conta_corrente_fornecedor,
              v_nova.digito_conta_fornecedor, v_nova.tipo_conta, v_nova.cnpj_cpf_favorecido, v_nova.tipo_chave, v_nova.chave_pix,
              v_nova.pix_qrcode, v_nova.codigo_barra_boleto, v_nova.linha_digitavel_boleto)
          IS DISTINCT FROM
          ROW(v_velha.sequencial_titulo_pagar, v_velha.valor, v_velha.modalidade_pagamento, v_velha.codigo_banco_fornecedor,
              v_velha.codigo_agencia_fornecedor, v_velha.digito_agencia_fornecedor, v_velha.conta_corrente_fornecedor,
              v_velha.digito_conta_fornecedor, v_velha.tipo_conta, v_velha.cnpj_cpf_favorecido, v_velha.tipo_chave, v_velha.chave_pix,
              v_velha.pix_qrcode, v_velha.codigo_barra_boleto, v_velha.linha_digitavel_boleto) THEN
      RAISE EXCEPTION 'ORA-20001: Atenção! O título está aprovado ou vistado: suas instruções de pagamento não podem ser alteradas; caso necessário desfaça o processo de aprovação!'
        USING ERRCODE = '42501';
    END IF;
  END IF;
  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;
DROP TRIGGER IF EXISTS titulo_pagar_modalidade__aprovado ON tolva_fin.titulo_pagar_modalidade;
CREATE TRIGGER titulo_pagar_modalidade__aprovado BEFORE INSERT OR UPDATE OR DELETE ON tolva_fin.titulo_pagar_modalidade
  FOR EACH ROW EXECUTE FUNCTION tolva_fin.titulo_pagar_modalidade__aprovado();

-- The one way to approve ('A'), visa ('V'), reject ('R') or reopen ('N') a
-- title: in the name of the login, at the server's time, by an approver (a
-- role the DBA granted EXECUTE on this function) who may change the titles
-- of the title's company. It leaves the approval row the history shows.
CREATE OR REPLACE FUNCTION tolva_fin.titulo_pagar__aprova(p_titulo numeric, p_situacao text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_usuario text := tolva.acesso__usuario();
  v_empresa numeric;
  v_agora timestamp(0) := date_trunc('second', statement_timestamp()::timestamp);
BEGIN
  IF p_situacao IS NULL OR p_situacao NOT IN ('A', 'V', 'R', 'N') THEN
    RAISE EXCEPTION 'ORA-20001: Situação de aprovação inválida: "%".', p_situacao USING ERRCODE = '22023';
  END IF;
  SELECT t.codigo_empresa INTO v_empresa FROM tolva_fin.titulo_pagar t WHERE t.sequencial_titulo_pagar = p_titulo FOR UPDATE;
  IF NOT FOUND
     OR NOT EXISTS (SELECT 1 FROM tolva.empresa_usuario u WHERE upper(u.usuario) = v_usuario AND u.codigo_empresa = v_empresa)
     OR coalesce((SELECT d.no_update FROM tolva.direito_usuario d WHERE upper(d.usuario) = v_usuario), 1) = 1 THEN
    RAISE EXCEPTION 'ORA-20001: Usuário "%" sem permissão para aprovar o título %.', v_usuario, p_titulo USING ERRCODE = '42501';
  END IF;
  UPDATE tolva_fin.titulo_pagar
     SET situacao_aprovacao = p_situacao,
         usuario_aprovacao_pagto = CASE WHEN p_situacao = 'N' THEN NULL ELSE v_usuario END,
         data_aprovacao_pagto = CASE WHEN p_situacao = 'N' THEN NULL ELSE v_agora END
   WHERE sequencial_titulo_pagar = p_titulo;
  IF p_situacao <> 'N' THEN
    LOCK TABLE tolva_fin.titulo_pagar_aprovacao IN SHARE ROW EXCLUSIVE MODE;
    INSERT INTO tolva_fin.titulo_pagar_aprovacao (id_titulo_pagar_aprovacao, sequencial_titulo_pagar, tipo, usuario, data)
    SELECT coalesce(max(id_titulo_pagar_aprovacao), 0) + 1, p_titulo, p_situacao, v_usuario, v_agora FROM tolva_fin.titulo_pagar_aprovacao;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION tolva_fin.titulo_pagar__aprova(numeric, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION tolva_fin.titulo_pagar__aprova(numeric, text) FROM $PAPEL;

-- The log -----------------------------------------------------------------------

-- Append-only for the clerks, and theirs by the login and the server's clock.
REVOKE UPDATE, DELETE, TRUNCATE ON tolva.log_tolva FROM $PAPEL;
CREATE OR REPLACE FUNCTION tolva.log_tolva__carimbo() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.usuario := left(tolva.sessao__usuario(), 30);
  NEW.data := tolva.sessao__agora();
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS log_tolva__carimbo ON tolva.log_tolva;
CREATE TRIGGER log_tolva__carimbo BEFORE INSERT ON tolva.log_tolva FOR EACH ROW EXECUTE FUNCTION tolva.log_tolva__carimbo();

-- Traces of the occurrence history: its screen changes and deletes
-- occurrences, and each change and delete leaves here the row before and
-- after, by whom and when. No clerk reads or writes the schema; the trace
-- is written by the trigger's owner and refuses every change but a new row.
CREATE SCHEMA IF NOT EXISTS auditoria;
REVOKE ALL ON SCHEMA auditoria FROM PUBLIC;
CREATE TABLE IF NOT EXISTS auditoria.historico_ocorrencia (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  operacao text NOT NULL,
  usuario text NOT NULL,
  momento timestamptz NOT NULL,
  antes jsonb NOT NULL,
  depois jsonb
);
REVOKE ALL ON auditoria.historico_ocorrencia FROM PUBLIC;
CREATE OR REPLACE FUNCTION auditoria.so_acrescenta() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'ORA-01031: o rastro de auditoria não pode ser alterado' USING ERRCODE = '42501';
END
$$;
DROP TRIGGER IF EXISTS so_acrescenta ON auditoria.historico_ocorrencia;
CREATE TRIGGER so_acrescenta BEFORE UPDATE OR DELETE ON auditoria.historico_ocorrencia
  FOR EACH ROW EXECUTE FUNCTION auditoria.so_acrescenta();
DROP TRIGGER IF EXISTS so_acrescenta_tudo ON auditoria.historico_ocorrencia;
CREATE TRIGGER so_acrescenta_tudo BEFORE TRUNCATE ON auditoria.historico_ocorrencia
  FOR EACH STATEMENT EXECUTE FUNCTION auditoria.so_acrescenta();

CREATE OR REPLACE FUNCTION tolva_fin.historico_ocorrencia__rastro() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO auditoria.historico_ocorrencia (operacao, usuario, momento, antes, depois)
  VALUES (TG_OP, session_user, clock_timestamp(), to_jsonb(OLD), CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(NEW) END);
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION tolva_fin.historico_ocorrencia__rastro() FROM PUBLIC;
DROP TRIGGER IF EXISTS historico_ocorrencia__rastro ON tolva_fin.historico_ocorrencia;
CREATE TRIGGER historico_ocorrencia__rastro AFTER UPDATE OR DELETE ON tolva_fin.historico_ocorrencia
  FOR EACH ROW EXECUTE FUNCTION tolva_fin.historico_ocorrencia__rastro();
