-- 年度複製的來源欄位（copied_from）與其索引；科目列與先修科目依學程讀取的索引
-- Version 1 to 2. Written to run also on a database that an earlier program
-- made with these columns already and recorded as version 1: the column is
-- added only where it is missing, each index dropped and made anew.

ALTER TABLE vesk_dbase.rule_program_basic ADD COLUMN IF NOT EXISTS copied_from INTEGER;
ALTER TABLE vesk_dbase.rule_subject ADD COLUMN IF NOT EXISTS copied_from INTEGER;
ALTER TABLE vesk_dbase.rule_subject_selmas ADD COLUMN IF NOT EXISTS copied_from INTEGER;

DROP INDEX IF EXISTS vesk_dbase.ux_rule_program_basic_copied_from;
CREATE UNIQUE INDEX vesk_dbase.ux_rule_program_basic_copied_from
    ON rule_program_basic (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

DROP INDEX IF EXISTS vesk_dbase.ux_rule_subject_copied_from;
CREATE UNIQUE INDEX vesk_dbase.ux_rule_subject_copied_from
    ON rule_subject (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

DROP INDEX IF EXISTS vesk_dbase.ux_rule_subject_selmas_copied_from;
CREATE UNIQUE INDEX vesk_dbase.ux_rule_subject_selmas_copied_from
    ON rule_subject_selmas (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

DROP INDEX IF EXISTS vesk_dbase.ix_rule_program_relation_program;
CREATE INDEX vesk_dbase.ix_rule_program_relation_program
    ON rule_program_relation (rule_year, program_id, subject_sysno);

DROP INDEX IF EXISTS vesk_dbase.ix_rule_subject_previous_program_id;
DROP INDEX IF EXISTS vesk_dbase.ix_rule_subject_previous_line;
CREATE INDEX vesk_dbase.ix_rule_subject_previous_line
    ON rule_subject_previous (program_id, rule_year, subject_sysno, pre_type, pre_subject_sysno);
