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
-- PostgreSQL: CHECK constraints NOT VALID (enforced for every row inserted or
-- changed from now on, not read over the rows there), and a trigger for the
-- unit's names.

ALTER TABLE vesk_dbase.rule_basic_definition DROP CONSTRAINT IF EXISTS ck_rule_basic_definition_ep_must_credit;
ALTER TABLE vesk_dbase.rule_basic_definition
    ADD CONSTRAINT ck_rule_basic_definition_ep_must_credit CHECK (ep_must_credit >= 0 AND ep_must_credit <= 300 AND ep_must_credit * 2 = round(ep_must_credit * 2)) NOT VALID;
ALTER TABLE vesk_dbase.rule_basic_definition DROP CONSTRAINT IF EXISTS ck_rule_basic_definition_ep_sele_credit;
ALTER TABLE vesk_dbase.rule_basic_definition
    ADD CONSTRAINT ck_rule_basic_definition_ep_sele_credit CHECK (ep_sele_credit >= 0 AND ep_sele_credit <= 300 AND ep_sele_credit * 2 = round(ep_sele_credit * 2)) NOT VALID;
ALTER TABLE vesk_dbase.rule_basic_definition DROP CONSTRAINT IF EXISTS ck_rule_basic_definition_graduate_credit;
ALTER TABLE vesk_dbase.rule_basic_definition
    ADD CONSTRAINT ck_rule_basic_definition_graduate_credit CHECK (graduate_credit >= 0 AND graduate_credit <= 300 AND graduate_credit * 2 = round(graduate_credit * 2)) NOT VALID;
ALTER TABLE vesk_dbase.rule_basic_definition DROP CONSTRAINT IF EXISTS ck_rule_basic_definition_rule_memo;
ALTER TABLE vesk_dbase.rule_basic_definition
    ADD CONSTRAINT ck_rule_basic_definition_rule_memo CHECK (char_length(rule_memo) <= 6000) NOT VALID;
ALTER TABLE vesk_dbase.rule_program_basic DROP CONSTRAINT IF EXISTS ck_rule_program_basic_program_name;
ALTER TABLE vesk_dbase.rule_program_basic
    ADD CONSTRAINT ck_rule_program_basic_program_name CHECK (char_length(program_name) <= 40) NOT VALID;
ALTER TABLE vesk_dbase.rule_program_basic DROP CONSTRAINT IF EXISTS ck_rule_program_basic_program_note;
ALTER TABLE vesk_dbase.rule_program_basic
    ADD CONSTRAINT ck_rule_program_basic_program_note CHECK (char_length(program_note) <= 100) NOT VALID;
ALTER TABLE vesk_dbase.rule_program_basic DROP CONSTRAINT IF EXISTS ck_rule_program_basic_program_must_sele;
ALTER TABLE vesk_dbase.rule_program_basic
    ADD CONSTRAINT ck_rule_program_basic_program_must_sele CHECK (program_must_sele IN ('必', '選')) NOT VALID;
ALTER TABLE vesk_dbase.rule_program_relation DROP CONSTRAINT IF EXISTS ck_rule_program_relation_subject_must_sele;
ALTER TABLE vesk_dbase.rule_program_relation
    ADD CONSTRAINT ck_rule_program_relation_subject_must_sele CHECK (subject_must_sele IN ('必', '選')) NOT VALID;
ALTER TABLE vesk_dbase.rule_program_relation DROP CONSTRAINT IF EXISTS ck_rule_program_relation_subject_note;
ALTER TABLE vesk_dbase.rule_program_relation
    ADD CONSTRAINT ck_rule_program_relation_subject_note CHECK (char_length(subject_note) <= 100) NOT VALID;
ALTER TABLE vesk_dbase.rule_subject DROP CONSTRAINT IF EXISTS ck_rule_subject_subject_id;
ALTER TABLE vesk_dbase.rule_subject
    ADD CONSTRAINT ck_rule_subject_subject_id CHECK (char_length(subject_id) <= 20) NOT VALID;
ALTER TABLE vesk_dbase.rule_subject DROP CONSTRAINT IF EXISTS ck_rule_subject_subject_name;
ALTER TABLE vesk_dbase.rule_subject
    ADD CONSTRAINT ck_rule_subject_subject_name CHECK (char_length(subject_name) <= 40) NOT VALID;
ALTER TABLE vesk_dbase.rule_subject DROP CONSTRAINT IF EXISTS ck_rule_subject_subject_engname;
ALTER TABLE vesk_dbase.rule_subject
    ADD CONSTRAINT ck_rule_subject_subject_engname CHECK (char_length(subject_engname) <= 120) NOT VALID;
ALTER TABLE vesk_dbase.rule_subject DROP CONSTRAINT IF EXISTS ck_rule_subject_subject_credit;
ALTER TABLE vesk_dbase.rule_subject
    ADD CONSTRAINT ck_rule_subject_subject_credit CHECK (subject_credit >= 0 AND subject_credit <= 20 AND subject_credit * 2 = round(subject_credit * 2)) NOT VALID;
ALTER TABLE vesk_dbase.rule_subject_previous DROP CONSTRAINT IF EXISTS ck_rule_subject_previous_not_itself;
ALTER TABLE vesk_dbase.rule_subject_previous
    ADD CONSTRAINT ck_rule_subject_previous_not_itself CHECK (pre_subject_sysno <> subject_sysno) NOT VALID;
ALTER TABLE vesk_dbase.rule_subject_selmas DROP CONSTRAINT IF EXISTS ck_rule_subject_selmas_least_credit;
ALTER TABLE vesk_dbase.rule_subject_selmas
    ADD CONSTRAINT ck_rule_subject_selmas_least_credit CHECK (least_credit >= 0 AND least_credit <= 300 AND least_credit * 2 = round(least_credit * 2)) NOT VALID;

-- One name and kind once in a unit. Two sessions adding the same name wait for
-- each other on the unit, so that the second sees the first's row.
CREATE OR REPLACE FUNCTION vesk_dbase.check_program_name()
    RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'UPDATE'
       AND NEW.rule_year IS NOT DISTINCT FROM OLD.rule_year
       AND NEW.dep_id IS NOT DISTINCT FROM OLD.dep_id
       AND NEW.depyr_code IS NOT DISTINCT FROM OLD.depyr_code
       AND NEW.program_name IS NOT DISTINCT FROM OLD.program_name
       AND NEW.program_must_sele IS NOT DISTINCT FROM OLD.program_must_sele THEN
        RETURN NEW;
    END IF;
    PERFORM pg_advisory_xact_lock(hashtextextended(
        'rule_program_basic ' || NEW.rule_year || ' ' || NEW.dep_id || ' ' || NEW.depyr_code, 0));
    IF EXISTS (SELECT 1 FROM vesk_dbase.rule_program_basic p
               WHERE p.ident <> NEW.ident AND p.rule_year = NEW.rule_year
                 AND p.dep_id = NEW.dep_id AND p.depyr_code = NEW.depyr_code
                 AND p.program_name = NEW.program_name
                 AND p.program_must_sele = NEW.program_must_sele) THEN
        RAISE EXCEPTION 'ck_rule_program_basic_same_name' USING ERRCODE = 'check_violation';
    END IF;
    RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER tv_rule_program_basic_same_name
    BEFORE INSERT OR UPDATE OF rule_year, dep_id, depyr_code, program_name, program_must_sele
    ON vesk_dbase.rule_program_basic
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_program_name();
