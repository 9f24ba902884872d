-- Schema TOLVA_PCP of the host database. Plain SQLite: every object is the single
-- quoted identifier "TOLVA_PCP.OBJECT"; NUMBER columns have numeric affinity, dates
-- are REAL days since 1899-12-30. References are deferred to the commit so a
-- save may write parent and child rows in any order.

CREATE TABLE "TOLVA_PCP.PARAMETRO_BALANCA" (
  CODIGO_EMPRESA NUMBER NOT NULL,
  ESTACAO VARCHAR2(30) NOT NULL,
  PORTA_LEITOR VARCHAR2(20),
  BITS_SEGUNDOS_LEITOR NUMBER,
  BITS_DADOS_LEITOR NUMBER,
  BITS_PARADA_LEITOR NUMBER,
  PARIDADE_LEITOR VARCHAR2(10),
  CONTROLE_FLUXO_LEITOR VARCHAR2(10),
  PRIMARY KEY (CODIGO_EMPRESA, ESTACAO)
);
