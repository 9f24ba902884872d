-- What a clerks' role ($PAPEL) may do on the module's database: read every
-- table of the module, write only the tables that the screens, the routines
-- and the triggers write, draw keys from the sequences, keep its session
-- rows in temporary tables. Nothing else: it creates no object, and the
-- rows that decide a user's rights and companies (TOLVA.DIREITO_USUARIO,
-- TOLVA.EMPRESA_USUARIO, the rights columns of TOLVA_RH.FUNCIONARIO, the
-- species, occurrence kinds and cost objects granted to a user) are
-- read-only for it: a clerk cannot lift his own restrictions. A DBA adds
-- and changes users with hostdb_tool usuario, as a superuser.
--
-- Whatever the role had before goes first, so that it ends with exactly this.
REVOKE ALL ON ALL TABLES IN SCHEMA $ESQUEMAS FROM $PAPEL;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA $ESQUEMAS FROM $PAPEL;
REVOKE ALL ON SCHEMA $ESQUEMAS FROM $PAPEL;
-- PostgreSQL 15 gives no one CREATE on the schema public any more; a
-- database made from an older template may still.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
DO $concede$
BEGIN
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM $PAPEL', current_database());
  EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO $PAPEL', current_database());
END
$concede$;

GRANT USAGE ON SCHEMA $ESQUEMAS TO $PAPEL;
GRANT SELECT ON ALL TABLES IN SCHEMA $ESQUEMAS TO $PAPEL;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA $ESQUEMAS TO $PAPEL;

-- The tables the module writes. A test compares this list with the
-- module's own statements.
GRANT INSERT, UPDATE, DELETE ON
  tolva.log_tolva,
  tolva_fin.banco,
  tolva_fin.banco_produto_financeiro,
  tolva_fin.config_boleto,
  tolva_fin.contrato_cambio,
  tolva_fin.contrato_cambio_movimento,
  tolva_fin.custo_titulo_pagar,
  tolva_fin.historico_conciliacao_extrato,
  tolva_fin.historico_ocorrencia,
  tolva_fin.movimento_contrato_cambio,
  tolva_fin.ordem_pagamento_contrato,
  tolva_fin.tipo_codbar,
  tolva_fin.titulo_pagar,
  tolva_fin.titulo_pagar_anexos,
  tolva_fin.titulo_pagar_modalidade,
  tolva_mat.fornecedor,
  tolva_mat.vencimentos_nota
TO $PAPEL;

-- The session tables: each session reaches its own rows only.
GRANT INSERT, UPDATE, DELETE ON $SESSAO TO $PAPEL;
