-- 異動紀錄：課規各表的每筆新增、修改與刪除，由資料庫記下帳號、時間（UTC）與新舊值
-- Version 2 to 3, written like the step before it to run also on a database
-- that holds some of it already: the history table and the
-- triggers that write it.

-- Every change to the rule tables, written by their triggers: one row per
-- row inserted, changed or deleted. The scope columns say where the row
-- belongs (a group member takes its group's); old_values and new_values are
-- JSON objects: the whole row when added or deleted, the changed columns
-- when changed. The account is the one the client set on its connection
-- (the function cuili_account, which the data module defines).
CREATE TABLE IF NOT EXISTS vesk_dbase.rule_history (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    table_name TEXT NOT NULL,
    row_ident INTEGER NOT NULL,
    action TEXT NOT NULL,
    rule_year INTEGER,
    dep_id TEXT,
    depyr_code TEXT,
    program_id INTEGER,
    subject_sysno INTEGER,
    subject_selmas_id INTEGER,
    account TEXT NOT NULL,
    changed_at TEXT NOT NULL,
    old_values TEXT,
    new_values TEXT
) STRICT;

-- A scope's or a year's history, newest first.
CREATE INDEX IF NOT EXISTS vesk_dbase.ix_rule_history_scope
    ON rule_history (rule_year, depyr_code, ident);

-- A subject's history in every line that uses it, and a subject line's:
-- the rows that name a subject.
CREATE INDEX IF NOT EXISTS vesk_dbase.ix_rule_history_subject
    ON rule_history (subject_sysno, program_id)
    WHERE subject_sysno IS NOT NULL;

-- A program's history: its rows that name no subject.
CREATE INDEX IF NOT EXISTS vesk_dbase.ix_rule_history_program
    ON rule_history (program_id)
    WHERE subject_sysno IS NULL;

-- A group's history with its members'.
CREATE INDEX IF NOT EXISTS vesk_dbase.ix_rule_history_group
    ON rule_history (subject_selmas_id)
    WHERE subject_selmas_id IS NOT NULL;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_basic_definition_insert;
CREATE TRIGGER vesk_dbase.th_rule_basic_definition_insert AFTER INSERT ON rule_basic_definition BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_basic_definition', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NULL, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'ep_must_credit', NEW.ep_must_credit, 'ep_sele_credit', NEW.ep_sele_credit, 'graduate_credit', NEW.graduate_credit, 'rule_memo', NEW.rule_memo);
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_basic_definition_update;
CREATE TRIGGER vesk_dbase.th_rule_basic_definition_update AFTER UPDATE ON rule_basic_definition
    WHEN OLD.rule_year IS NOT NEW.rule_year OR OLD.dep_id IS NOT NEW.dep_id OR OLD.depyr_code IS NOT NEW.depyr_code OR OLD.ep_must_credit IS NOT NEW.ep_must_credit OR OLD.ep_sele_credit IS NOT NEW.ep_sele_credit OR OLD.graduate_credit IS NOT NEW.graduate_credit OR OLD.rule_memo IS NOT NEW.rule_memo
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_basic_definition', NEW.ident, 'U', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NULL, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, OLD.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', OLD.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', OLD.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'ep_must_credit', OLD.ep_must_credit WHERE OLD.ep_must_credit IS NOT NEW.ep_must_credit
        UNION ALL SELECT 'ep_sele_credit', OLD.ep_sele_credit WHERE OLD.ep_sele_credit IS NOT NEW.ep_sele_credit
        UNION ALL SELECT 'graduate_credit', OLD.graduate_credit WHERE OLD.graduate_credit IS NOT NEW.graduate_credit
        UNION ALL SELECT 'rule_memo', OLD.rule_memo WHERE OLD.rule_memo IS NOT NEW.rule_memo)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, NEW.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', NEW.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', NEW.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'ep_must_credit', NEW.ep_must_credit WHERE OLD.ep_must_credit IS NOT NEW.ep_must_credit
        UNION ALL SELECT 'ep_sele_credit', NEW.ep_sele_credit WHERE OLD.ep_sele_credit IS NOT NEW.ep_sele_credit
        UNION ALL SELECT 'graduate_credit', NEW.graduate_credit WHERE OLD.graduate_credit IS NOT NEW.graduate_credit
        UNION ALL SELECT 'rule_memo', NEW.rule_memo WHERE OLD.rule_memo IS NOT NEW.rule_memo));
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_basic_definition_delete;
CREATE TRIGGER vesk_dbase.th_rule_basic_definition_delete AFTER DELETE ON rule_basic_definition BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_basic_definition', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, NULL, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'ep_must_credit', OLD.ep_must_credit, 'ep_sele_credit', OLD.ep_sele_credit, 'graduate_credit', OLD.graduate_credit, 'rule_memo', OLD.rule_memo), NULL;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_basic_insert;
CREATE TRIGGER vesk_dbase.th_rule_program_basic_insert AFTER INSERT ON rule_program_basic BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_basic', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'program_seq', NEW.program_seq, 'program_name', NEW.program_name, 'program_must_sele', NEW.program_must_sele, 'program_note', NEW.program_note, 'program_credit', NEW.program_credit, 'general_id', NEW.general_id, 'program_type_id', NEW.program_type_id, 'program_memo', NEW.program_memo, 'unit_level', NEW.unit_level, 'copied_from', NEW.copied_from);
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_basic_update;
CREATE TRIGGER vesk_dbase.th_rule_program_basic_update AFTER UPDATE ON rule_program_basic
    WHEN OLD.rule_year IS NOT NEW.rule_year OR OLD.dep_id IS NOT NEW.dep_id OR OLD.depyr_code IS NOT NEW.depyr_code OR OLD.program_id IS NOT NEW.program_id OR OLD.program_seq IS NOT NEW.program_seq OR OLD.program_name IS NOT NEW.program_name OR OLD.program_must_sele IS NOT NEW.program_must_sele OR OLD.program_note IS NOT NEW.program_note OR OLD.program_credit IS NOT NEW.program_credit OR OLD.general_id IS NOT NEW.general_id OR OLD.program_type_id IS NOT NEW.program_type_id OR OLD.program_memo IS NOT NEW.program_memo OR OLD.unit_level IS NOT NEW.unit_level OR OLD.copied_from IS NOT NEW.copied_from
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_basic', NEW.ident, 'U', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, OLD.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', OLD.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', OLD.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', OLD.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'program_seq', OLD.program_seq WHERE OLD.program_seq IS NOT NEW.program_seq
        UNION ALL SELECT 'program_name', OLD.program_name WHERE OLD.program_name IS NOT NEW.program_name
        UNION ALL SELECT 'program_must_sele', OLD.program_must_sele WHERE OLD.program_must_sele IS NOT NEW.program_must_sele
        UNION ALL SELECT 'program_note', OLD.program_note WHERE OLD.program_note IS NOT NEW.program_note
        UNION ALL SELECT 'program_credit', OLD.program_credit WHERE OLD.program_credit IS NOT NEW.program_credit
        UNION ALL SELECT 'general_id', OLD.general_id WHERE OLD.general_id IS NOT NEW.general_id
        UNION ALL SELECT 'program_type_id', OLD.program_type_id WHERE OLD.program_type_id IS NOT NEW.program_type_id
        UNION ALL SELECT 'program_memo', OLD.program_memo WHERE OLD.program_memo IS NOT NEW.program_memo
        UNION ALL SELECT 'unit_level', OLD.unit_level WHERE OLD.unit_level IS NOT NEW.unit_level
        UNION ALL SELECT 'copied_from', OLD.copied_from WHERE OLD.copied_from IS NOT NEW.copied_from)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, NEW.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', NEW.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', NEW.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', NEW.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'program_seq', NEW.program_seq WHERE OLD.program_seq IS NOT NEW.program_seq
        UNION ALL SELECT 'program_name', NEW.program_name WHERE OLD.program_name IS NOT NEW.program_name
        UNION ALL SELECT 'program_must_sele', NEW.program_must_sele WHERE OLD.program_must_sele IS NOT NEW.program_must_sele
        UNION ALL SELECT 'program_note', NEW.program_note WHERE OLD.program_note IS NOT NEW.program_note
        UNION ALL SELECT 'program_credit', NEW.program_credit WHERE OLD.program_credit IS NOT NEW.program_credit
        UNION ALL SELECT 'general_id', NEW.general_id WHERE OLD.general_id IS NOT NEW.general_id
        UNION ALL SELECT 'program_type_id', NEW.program_type_id WHERE OLD.program_type_id IS NOT NEW.program_type_id
        UNION ALL SELECT 'program_memo', NEW.program_memo WHERE OLD.program_memo IS NOT NEW.program_memo
        UNION ALL SELECT 'unit_level', NEW.unit_level WHERE OLD.unit_level IS NOT NEW.unit_level
        UNION ALL SELECT 'copied_from', NEW.copied_from WHERE OLD.copied_from IS NOT NEW.copied_from));
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_basic_delete;
CREATE TRIGGER vesk_dbase.th_rule_program_basic_delete AFTER DELETE ON rule_program_basic BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_basic', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'program_seq', OLD.program_seq, 'program_name', OLD.program_name, 'program_must_sele', OLD.program_must_sele, 'program_note', OLD.program_note, 'program_credit', OLD.program_credit, 'general_id', OLD.general_id, 'program_type_id', OLD.program_type_id, 'program_memo', OLD.program_memo, 'unit_level', OLD.unit_level, 'copied_from', OLD.copied_from), NULL;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_college_use_insert;
CREATE TRIGGER vesk_dbase.th_rule_college_use_insert AFTER INSERT ON rule_college_use BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_college_use', NEW.ident, 'I', NEW.rule_year, NEW.class_id, NEW.depyr_code, NEW.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'program_id', NEW.program_id, 'class_id', NEW.class_id, 'depyr_code', NEW.depyr_code, 'program_credit', NEW.program_credit);
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_college_use_update;
CREATE TRIGGER vesk_dbase.th_rule_college_use_update AFTER UPDATE ON rule_college_use
    WHEN OLD.rule_year IS NOT NEW.rule_year OR OLD.program_id IS NOT NEW.program_id OR OLD.class_id IS NOT NEW.class_id OR OLD.depyr_code IS NOT NEW.depyr_code OR OLD.program_credit IS NOT NEW.program_credit
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_college_use', NEW.ident, 'U', NEW.rule_year, NEW.class_id, NEW.depyr_code, NEW.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, OLD.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'program_id', OLD.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'class_id', OLD.class_id WHERE OLD.class_id IS NOT NEW.class_id
        UNION ALL SELECT 'depyr_code', OLD.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_credit', OLD.program_credit WHERE OLD.program_credit IS NOT NEW.program_credit)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, NEW.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'program_id', NEW.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'class_id', NEW.class_id WHERE OLD.class_id IS NOT NEW.class_id
        UNION ALL SELECT 'depyr_code', NEW.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_credit', NEW.program_credit WHERE OLD.program_credit IS NOT NEW.program_credit));
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_college_use_delete;
CREATE TRIGGER vesk_dbase.th_rule_college_use_delete AFTER DELETE ON rule_college_use BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_college_use', OLD.ident, 'D', OLD.rule_year, OLD.class_id, OLD.depyr_code, OLD.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'program_id', OLD.program_id, 'class_id', OLD.class_id, 'depyr_code', OLD.depyr_code, 'program_credit', OLD.program_credit), NULL;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_relation_insert;
CREATE TRIGGER vesk_dbase.th_rule_program_relation_insert AFTER INSERT ON rule_program_relation BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_relation', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'subject_sysno', NEW.subject_sysno, 'subject_must_sele', NEW.subject_must_sele, 'subject_seq', NEW.subject_seq, 'subject_note', NEW.subject_note);
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_relation_update;
CREATE TRIGGER vesk_dbase.th_rule_program_relation_update AFTER UPDATE ON rule_program_relation
    WHEN OLD.rule_year IS NOT NEW.rule_year OR OLD.dep_id IS NOT NEW.dep_id OR OLD.depyr_code IS NOT NEW.depyr_code OR OLD.program_id IS NOT NEW.program_id OR OLD.subject_sysno IS NOT NEW.subject_sysno OR OLD.subject_must_sele IS NOT NEW.subject_must_sele OR OLD.subject_seq IS NOT NEW.subject_seq OR OLD.subject_note IS NOT NEW.subject_note
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_relation', NEW.ident, 'U', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, OLD.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', OLD.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', OLD.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', OLD.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'subject_sysno', OLD.subject_sysno WHERE OLD.subject_sysno IS NOT NEW.subject_sysno
        UNION ALL SELECT 'subject_must_sele', OLD.subject_must_sele WHERE OLD.subject_must_sele IS NOT NEW.subject_must_sele
        UNION ALL SELECT 'subject_seq', OLD.subject_seq WHERE OLD.subject_seq IS NOT NEW.subject_seq
        UNION ALL SELECT 'subject_note', OLD.subject_note WHERE OLD.subject_note IS NOT NEW.subject_note)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, NEW.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', NEW.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', NEW.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', NEW.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'subject_sysno', NEW.subject_sysno WHERE OLD.subject_sysno IS NOT NEW.subject_sysno
        UNION ALL SELECT 'subject_must_sele', NEW.subject_must_sele WHERE OLD.subject_must_sele IS NOT NEW.subject_must_sele
        UNION ALL SELECT 'subject_seq', NEW.subject_seq WHERE OLD.subject_seq IS NOT NEW.subject_seq
        UNION ALL SELECT 'subject_note', NEW.subject_note WHERE OLD.subject_note IS NOT NEW.subject_note));
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_relation_delete;
CREATE TRIGGER vesk_dbase.th_rule_program_relation_delete AFTER DELETE ON rule_program_relation BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_relation', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, OLD.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'subject_sysno', OLD.subject_sysno, 'subject_must_sele', OLD.subject_must_sele, 'subject_seq', OLD.subject_seq, 'subject_note', OLD.subject_note), NULL;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_insert;
CREATE TRIGGER vesk_dbase.th_rule_subject_insert AFTER INSERT ON rule_subject BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NULL, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('subject_sysno', NEW.subject_sysno, 'rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'subject_id', NEW.subject_id, 'subject_name', NEW.subject_name, 'subject_engname', NEW.subject_engname, 'subject_credit', NEW.subject_credit, 'subject_eptype', NEW.subject_eptype, 'copied_from', NEW.copied_from);
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_update;
CREATE TRIGGER vesk_dbase.th_rule_subject_update AFTER UPDATE ON rule_subject
    WHEN OLD.subject_sysno IS NOT NEW.subject_sysno OR OLD.rule_year IS NOT NEW.rule_year OR OLD.dep_id IS NOT NEW.dep_id OR OLD.depyr_code IS NOT NEW.depyr_code OR OLD.subject_id IS NOT NEW.subject_id OR OLD.subject_name IS NOT NEW.subject_name OR OLD.subject_engname IS NOT NEW.subject_engname OR OLD.subject_credit IS NOT NEW.subject_credit OR OLD.subject_eptype IS NOT NEW.subject_eptype OR OLD.copied_from IS NOT NEW.copied_from
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject', NEW.ident, 'U', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NULL, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'subject_sysno' AS k, OLD.subject_sysno AS v WHERE OLD.subject_sysno IS NOT NEW.subject_sysno
        UNION ALL SELECT 'rule_year', OLD.rule_year WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', OLD.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', OLD.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'subject_id', OLD.subject_id WHERE OLD.subject_id IS NOT NEW.subject_id
        UNION ALL SELECT 'subject_name', OLD.subject_name WHERE OLD.subject_name IS NOT NEW.subject_name
        UNION ALL SELECT 'subject_engname', OLD.subject_engname WHERE OLD.subject_engname IS NOT NEW.subject_engname
        UNION ALL SELECT 'subject_credit', OLD.subject_credit WHERE OLD.subject_credit IS NOT NEW.subject_credit
        UNION ALL SELECT 'subject_eptype', OLD.subject_eptype WHERE OLD.subject_eptype IS NOT NEW.subject_eptype
        UNION ALL SELECT 'copied_from', OLD.copied_from WHERE OLD.copied_from IS NOT NEW.copied_from)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'subject_sysno' AS k, NEW.subject_sysno AS v WHERE OLD.subject_sysno IS NOT NEW.subject_sysno
        UNION ALL SELECT 'rule_year', NEW.rule_year WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', NEW.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', NEW.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'subject_id', NEW.subject_id WHERE OLD.subject_id IS NOT NEW.subject_id
        UNION ALL SELECT 'subject_name', NEW.subject_name WHERE OLD.subject_name IS NOT NEW.subject_name
        UNION ALL SELECT 'subject_engname', NEW.subject_engname WHERE OLD.subject_engname IS NOT NEW.subject_engname
        UNION ALL SELECT 'subject_credit', NEW.subject_credit WHERE OLD.subject_credit IS NOT NEW.subject_credit
        UNION ALL SELECT 'subject_eptype', NEW.subject_eptype WHERE OLD.subject_eptype IS NOT NEW.subject_eptype
        UNION ALL SELECT 'copied_from', NEW.copied_from WHERE OLD.copied_from IS NOT NEW.copied_from));
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_delete;
CREATE TRIGGER vesk_dbase.th_rule_subject_delete AFTER DELETE ON rule_subject BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, NULL, OLD.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('subject_sysno', OLD.subject_sysno, 'rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'subject_id', OLD.subject_id, 'subject_name', OLD.subject_name, 'subject_engname', OLD.subject_engname, 'subject_credit', OLD.subject_credit, 'subject_eptype', OLD.subject_eptype, 'copied_from', OLD.copied_from), NULL;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_previous_insert;
CREATE TRIGGER vesk_dbase.th_rule_subject_previous_insert AFTER INSERT ON rule_subject_previous BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_previous', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'subject_sysno', NEW.subject_sysno, 'pre_type', NEW.pre_type, 'pre_subject_sysno', NEW.pre_subject_sysno);
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_previous_update;
CREATE TRIGGER vesk_dbase.th_rule_subject_previous_update AFTER UPDATE ON rule_subject_previous
    WHEN OLD.rule_year IS NOT NEW.rule_year OR OLD.dep_id IS NOT NEW.dep_id OR OLD.depyr_code IS NOT NEW.depyr_code OR OLD.program_id IS NOT NEW.program_id OR OLD.subject_sysno IS NOT NEW.subject_sysno OR OLD.pre_type IS NOT NEW.pre_type OR OLD.pre_subject_sysno IS NOT NEW.pre_subject_sysno
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_previous', NEW.ident, 'U', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, OLD.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', OLD.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', OLD.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', OLD.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'subject_sysno', OLD.subject_sysno WHERE OLD.subject_sysno IS NOT NEW.subject_sysno
        UNION ALL SELECT 'pre_type', OLD.pre_type WHERE OLD.pre_type IS NOT NEW.pre_type
        UNION ALL SELECT 'pre_subject_sysno', OLD.pre_subject_sysno WHERE OLD.pre_subject_sysno IS NOT NEW.pre_subject_sysno)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, NEW.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', NEW.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', NEW.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', NEW.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'subject_sysno', NEW.subject_sysno WHERE OLD.subject_sysno IS NOT NEW.subject_sysno
        UNION ALL SELECT 'pre_type', NEW.pre_type WHERE OLD.pre_type IS NOT NEW.pre_type
        UNION ALL SELECT 'pre_subject_sysno', NEW.pre_subject_sysno WHERE OLD.pre_subject_sysno IS NOT NEW.pre_subject_sysno));
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_previous_delete;
CREATE TRIGGER vesk_dbase.th_rule_subject_previous_delete AFTER DELETE ON rule_subject_previous BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_previous', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, OLD.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'subject_sysno', OLD.subject_sysno, 'pre_type', OLD.pre_type, 'pre_subject_sysno', OLD.pre_subject_sysno), NULL;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_selmas_insert;
CREATE TRIGGER vesk_dbase.th_rule_subject_selmas_insert AFTER INSERT ON rule_subject_selmas BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_selmas', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NULL, NEW.subject_selmas_id, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('subject_selmas_id', NEW.subject_selmas_id, 'rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'subject_n', NEW.subject_n, 'subject_m', NEW.subject_m, 'least_credit', NEW.least_credit, 'copied_from', NEW.copied_from);
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_selmas_update;
CREATE TRIGGER vesk_dbase.th_rule_subject_selmas_update AFTER UPDATE ON rule_subject_selmas
    WHEN OLD.subject_selmas_id IS NOT NEW.subject_selmas_id OR OLD.rule_year IS NOT NEW.rule_year OR OLD.dep_id IS NOT NEW.dep_id OR OLD.depyr_code IS NOT NEW.depyr_code OR OLD.program_id IS NOT NEW.program_id OR OLD.subject_n IS NOT NEW.subject_n OR OLD.subject_m IS NOT NEW.subject_m OR OLD.least_credit IS NOT NEW.least_credit OR OLD.copied_from IS NOT NEW.copied_from
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_selmas', NEW.ident, 'U', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NULL, NEW.subject_selmas_id, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'subject_selmas_id' AS k, OLD.subject_selmas_id AS v WHERE OLD.subject_selmas_id IS NOT NEW.subject_selmas_id
        UNION ALL SELECT 'rule_year', OLD.rule_year WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', OLD.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', OLD.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', OLD.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'subject_n', OLD.subject_n WHERE OLD.subject_n IS NOT NEW.subject_n
        UNION ALL SELECT 'subject_m', OLD.subject_m WHERE OLD.subject_m IS NOT NEW.subject_m
        UNION ALL SELECT 'least_credit', OLD.least_credit WHERE OLD.least_credit IS NOT NEW.least_credit
        UNION ALL SELECT 'copied_from', OLD.copied_from WHERE OLD.copied_from IS NOT NEW.copied_from)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'subject_selmas_id' AS k, NEW.subject_selmas_id AS v WHERE OLD.subject_selmas_id IS NOT NEW.subject_selmas_id
        UNION ALL SELECT 'rule_year', NEW.rule_year WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', NEW.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', NEW.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', NEW.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'subject_n', NEW.subject_n WHERE OLD.subject_n IS NOT NEW.subject_n
        UNION ALL SELECT 'subject_m', NEW.subject_m WHERE OLD.subject_m IS NOT NEW.subject_m
        UNION ALL SELECT 'least_credit', NEW.least_credit WHERE OLD.least_credit IS NOT NEW.least_credit
        UNION ALL SELECT 'copied_from', NEW.copied_from WHERE OLD.copied_from IS NOT NEW.copied_from));
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_selmas_delete;
CREATE TRIGGER vesk_dbase.th_rule_subject_selmas_delete AFTER DELETE ON rule_subject_selmas BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_selmas', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, NULL, OLD.subject_selmas_id, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('subject_selmas_id', OLD.subject_selmas_id, 'rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'subject_n', OLD.subject_n, 'subject_m', OLD.subject_m, 'least_credit', OLD.least_credit, 'copied_from', OLD.copied_from), NULL;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_seldet_insert;
CREATE TRIGGER vesk_dbase.th_rule_subject_seldet_insert AFTER INSERT ON rule_subject_seldet BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_seldet', NEW.ident, 'I', NEW.rule_year, g.dep_id, g.depyr_code, g.program_id, NEW.subject_sysno, NEW.subject_selmas_id, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('subject_selmas_id', NEW.subject_selmas_id, 'rule_year', NEW.rule_year, 'subject_sysno', NEW.subject_sysno)
    FROM (SELECT dep_id, depyr_code, program_id FROM rule_subject_selmas
           WHERE subject_selmas_id = NEW.subject_selmas_id
          UNION ALL
          SELECT * FROM (SELECT dep_id, depyr_code, program_id FROM rule_history
                          WHERE table_name = 'rule_subject_selmas'
                            AND subject_selmas_id = NEW.subject_selmas_id
                          ORDER BY ident DESC LIMIT 1)
          UNION ALL
          SELECT NULL, NULL, NULL
          LIMIT 1) g;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_seldet_update;
CREATE TRIGGER vesk_dbase.th_rule_subject_seldet_update AFTER UPDATE ON rule_subject_seldet
    WHEN OLD.subject_selmas_id IS NOT NEW.subject_selmas_id OR OLD.rule_year IS NOT NEW.rule_year OR OLD.subject_sysno IS NOT NEW.subject_sysno
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_seldet', NEW.ident, 'U', NEW.rule_year, g.dep_id, g.depyr_code, g.program_id, NEW.subject_sysno, NEW.subject_selmas_id, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'subject_selmas_id' AS k, OLD.subject_selmas_id AS v WHERE OLD.subject_selmas_id IS NOT NEW.subject_selmas_id
        UNION ALL SELECT 'rule_year', OLD.rule_year WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'subject_sysno', OLD.subject_sysno WHERE OLD.subject_sysno IS NOT NEW.subject_sysno)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'subject_selmas_id' AS k, NEW.subject_selmas_id AS v WHERE OLD.subject_selmas_id IS NOT NEW.subject_selmas_id
        UNION ALL SELECT 'rule_year', NEW.rule_year WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'subject_sysno', NEW.subject_sysno WHERE OLD.subject_sysno IS NOT NEW.subject_sysno))
    FROM (SELECT dep_id, depyr_code, program_id FROM rule_subject_selmas
           WHERE subject_selmas_id = NEW.subject_selmas_id
          UNION ALL
          SELECT * FROM (SELECT dep_id, depyr_code, program_id FROM rule_history
                          WHERE table_name = 'rule_subject_selmas'
                            AND subject_selmas_id = NEW.subject_selmas_id
                          ORDER BY ident DESC LIMIT 1)
          UNION ALL
          SELECT NULL, NULL, NULL
          LIMIT 1) g;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_subject_seldet_delete;
CREATE TRIGGER vesk_dbase.th_rule_subject_seldet_delete AFTER DELETE ON rule_subject_seldet BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_seldet', OLD.ident, 'D', OLD.rule_year, g.dep_id, g.depyr_code, g.program_id, OLD.subject_sysno, OLD.subject_selmas_id, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('subject_selmas_id', OLD.subject_selmas_id, 'rule_year', OLD.rule_year, 'subject_sysno', OLD.subject_sysno), NULL
    FROM (SELECT dep_id, depyr_code, program_id FROM rule_subject_selmas
           WHERE subject_selmas_id = OLD.subject_selmas_id
          UNION ALL
          SELECT * FROM (SELECT dep_id, depyr_code, program_id FROM rule_history
                          WHERE table_name = 'rule_subject_selmas'
                            AND subject_selmas_id = OLD.subject_selmas_id
                          ORDER BY ident DESC LIMIT 1)
          UNION ALL
          SELECT NULL, NULL, NULL
          LIMIT 1) g;
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_seldet_insert;
CREATE TRIGGER vesk_dbase.th_rule_program_seldet_insert AFTER INSERT ON rule_program_seldet BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_seldet', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'subject_sysno', NEW.subject_sysno);
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_seldet_update;
CREATE TRIGGER vesk_dbase.th_rule_program_seldet_update AFTER UPDATE ON rule_program_seldet
    WHEN OLD.rule_year IS NOT NEW.rule_year OR OLD.dep_id IS NOT NEW.dep_id OR OLD.depyr_code IS NOT NEW.depyr_code OR OLD.program_id IS NOT NEW.program_id OR OLD.subject_sysno IS NOT NEW.subject_sysno
BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_seldet', NEW.ident, 'U', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, OLD.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', OLD.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', OLD.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', OLD.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'subject_sysno', OLD.subject_sysno WHERE OLD.subject_sysno IS NOT NEW.subject_sysno)),
    (SELECT json_group_object(k, v) FROM (
        SELECT 'rule_year' AS k, NEW.rule_year AS v WHERE OLD.rule_year IS NOT NEW.rule_year
        UNION ALL SELECT 'dep_id', NEW.dep_id WHERE OLD.dep_id IS NOT NEW.dep_id
        UNION ALL SELECT 'depyr_code', NEW.depyr_code WHERE OLD.depyr_code IS NOT NEW.depyr_code
        UNION ALL SELECT 'program_id', NEW.program_id WHERE OLD.program_id IS NOT NEW.program_id
        UNION ALL SELECT 'subject_sysno', NEW.subject_sysno WHERE OLD.subject_sysno IS NOT NEW.subject_sysno));
END;

DROP TRIGGER IF EXISTS vesk_dbase.th_rule_program_seldet_delete;
CREATE TRIGGER vesk_dbase.th_rule_program_seldet_delete AFTER DELETE ON rule_program_seldet BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_seldet', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, OLD.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'subject_sysno', OLD.subject_sysno), NULL;
END;
