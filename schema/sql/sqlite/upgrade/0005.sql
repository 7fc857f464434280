-- 資料值的限制：名稱、代碼、備註與備忘的長度，學分，必選修，同單位同名同必選修的課程課群，科目不為自己的先修
-- Version 4 to 5. Each object is made anew, so that the step also brings
-- along a schema that has it already.
-- Values within the limits the client keeps (a program's and a subject's
-- names and notes that fit a line of the printed summary, the memo, credits
-- from 0 in half-credit steps, 必 or 選 as the kind, no second program of one
-- name and kind in a unit, no line as its own prerequisite or background).
-- Each refusal names its check as ck_<table>_<what>; the client shows the user
-- which value was refused. Rows stored before keep their values and still
-- load: only a row written from now on must keep the limits.
-- SQLite: checked by triggers before every insert and update.

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_basic_definition_insert;
CREATE TRIGGER vesk_dbase.tv_rule_basic_definition_insert BEFORE INSERT ON rule_basic_definition
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_ep_must_credit') WHERE NOT (NEW.ep_must_credit >= 0 AND NEW.ep_must_credit <= 300 AND NEW.ep_must_credit * 2 = round(NEW.ep_must_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_ep_sele_credit') WHERE NOT (NEW.ep_sele_credit >= 0 AND NEW.ep_sele_credit <= 300 AND NEW.ep_sele_credit * 2 = round(NEW.ep_sele_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_graduate_credit') WHERE NOT (NEW.graduate_credit >= 0 AND NEW.graduate_credit <= 300 AND NEW.graduate_credit * 2 = round(NEW.graduate_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_rule_memo') WHERE length(NEW.rule_memo) > 6000;
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_basic_definition_update;
CREATE TRIGGER vesk_dbase.tv_rule_basic_definition_update BEFORE UPDATE ON rule_basic_definition
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_ep_must_credit') WHERE NOT (NEW.ep_must_credit >= 0 AND NEW.ep_must_credit <= 300 AND NEW.ep_must_credit * 2 = round(NEW.ep_must_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_ep_sele_credit') WHERE NOT (NEW.ep_sele_credit >= 0 AND NEW.ep_sele_credit <= 300 AND NEW.ep_sele_credit * 2 = round(NEW.ep_sele_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_graduate_credit') WHERE NOT (NEW.graduate_credit >= 0 AND NEW.graduate_credit <= 300 AND NEW.graduate_credit * 2 = round(NEW.graduate_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_rule_memo') WHERE length(NEW.rule_memo) > 6000;
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_program_basic_insert;
CREATE TRIGGER vesk_dbase.tv_rule_program_basic_insert BEFORE INSERT ON rule_program_basic
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_name') WHERE length(NEW.program_name) > 40;
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_note') WHERE length(NEW.program_note) > 100;
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_must_sele') WHERE NEW.program_must_sele NOT IN ('必', '選');
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_program_basic_update;
CREATE TRIGGER vesk_dbase.tv_rule_program_basic_update BEFORE UPDATE ON rule_program_basic
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_name') WHERE length(NEW.program_name) > 40;
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_note') WHERE length(NEW.program_note) > 100;
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_must_sele') WHERE NEW.program_must_sele NOT IN ('必', '選');
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_program_relation_insert;
CREATE TRIGGER vesk_dbase.tv_rule_program_relation_insert BEFORE INSERT ON rule_program_relation
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_relation_subject_must_sele') WHERE NEW.subject_must_sele NOT IN ('必', '選');
    SELECT RAISE(ABORT, 'ck_rule_program_relation_subject_note') WHERE length(NEW.subject_note) > 100;
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_program_relation_update;
CREATE TRIGGER vesk_dbase.tv_rule_program_relation_update BEFORE UPDATE ON rule_program_relation
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_relation_subject_must_sele') WHERE NEW.subject_must_sele NOT IN ('必', '選');
    SELECT RAISE(ABORT, 'ck_rule_program_relation_subject_note') WHERE length(NEW.subject_note) > 100;
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_subject_insert;
CREATE TRIGGER vesk_dbase.tv_rule_subject_insert BEFORE INSERT ON rule_subject
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_id') WHERE length(NEW.subject_id) > 20;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_name') WHERE length(NEW.subject_name) > 40;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_engname') WHERE length(NEW.subject_engname) > 120;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_credit') WHERE NOT (NEW.subject_credit >= 0 AND NEW.subject_credit <= 20 AND NEW.subject_credit * 2 = round(NEW.subject_credit * 2));
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_subject_update;
CREATE TRIGGER vesk_dbase.tv_rule_subject_update BEFORE UPDATE ON rule_subject
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_id') WHERE length(NEW.subject_id) > 20;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_name') WHERE length(NEW.subject_name) > 40;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_engname') WHERE length(NEW.subject_engname) > 120;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_credit') WHERE NOT (NEW.subject_credit >= 0 AND NEW.subject_credit <= 20 AND NEW.subject_credit * 2 = round(NEW.subject_credit * 2));
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_subject_previous_insert;
CREATE TRIGGER vesk_dbase.tv_rule_subject_previous_insert BEFORE INSERT ON rule_subject_previous
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_previous_not_itself') WHERE NEW.pre_subject_sysno = NEW.subject_sysno;
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_subject_previous_update;
CREATE TRIGGER vesk_dbase.tv_rule_subject_previous_update BEFORE UPDATE ON rule_subject_previous
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_previous_not_itself') WHERE NEW.pre_subject_sysno = NEW.subject_sysno;
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_subject_selmas_insert;
CREATE TRIGGER vesk_dbase.tv_rule_subject_selmas_insert BEFORE INSERT ON rule_subject_selmas
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_selmas_least_credit') WHERE NOT (NEW.least_credit >= 0 AND NEW.least_credit <= 300 AND NEW.least_credit * 2 = round(NEW.least_credit * 2));
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_subject_selmas_update;
CREATE TRIGGER vesk_dbase.tv_rule_subject_selmas_update BEFORE UPDATE ON rule_subject_selmas
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_selmas_least_credit') WHERE NOT (NEW.least_credit >= 0 AND NEW.least_credit <= 300 AND NEW.least_credit * 2 = round(NEW.least_credit * 2));
END;

-- One name and kind once in a unit; a row that keeps both is not asked again.
DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_program_basic_same_name_insert;
CREATE TRIGGER vesk_dbase.tv_rule_program_basic_same_name_insert
    BEFORE INSERT ON rule_program_basic
    WHEN EXISTS (SELECT 1 FROM rule_program_basic p
                 WHERE p.rule_year = NEW.rule_year AND p.dep_id = NEW.dep_id
                   AND p.depyr_code = NEW.depyr_code AND p.program_name = NEW.program_name
                   AND p.program_must_sele = NEW.program_must_sele)
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_basic_same_name');
END;

DROP TRIGGER IF EXISTS vesk_dbase.tv_rule_program_basic_same_name_update;
CREATE TRIGGER vesk_dbase.tv_rule_program_basic_same_name_update
    BEFORE UPDATE OF rule_year, dep_id, depyr_code, program_name, program_must_sele
    ON rule_program_basic
    WHEN (NEW.rule_year IS NOT OLD.rule_year OR NEW.dep_id IS NOT OLD.dep_id
          OR NEW.depyr_code IS NOT OLD.depyr_code OR NEW.program_name IS NOT OLD.program_name
          OR NEW.program_must_sele IS NOT OLD.program_must_sele)
         AND EXISTS (SELECT 1 FROM rule_program_basic p
                     WHERE p.ident <> NEW.ident AND p.rule_year = NEW.rule_year
                       AND p.dep_id = NEW.dep_id AND p.depyr_code = NEW.depyr_code
                       AND p.program_name = NEW.program_name
                       AND p.program_must_sele = NEW.program_must_sele)
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_basic_same_name');
END;
