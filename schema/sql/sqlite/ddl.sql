-- Cuili database schema, SQLite 3.40.
-- The three databases are separate files ATTACHed to one connection as
-- vesk_dbase (course rules, department list, configuration),
-- veskcc_db (personnel accounts, roles, department assignments) and
-- academic (organisation units of each year, unit types, key counters).
-- Every table is STRICT so that a value of the wrong kind is refused.
-- No foreign keys: the client deletes in its own order and guards in code.
-- The value limits at the end hold for rows written from now on; the screens
-- show whatever is stored.

-- ---------------------------------------------------------------------------
-- vesk_dbase: course rules
-- ---------------------------------------------------------------------------

-- One row: the schema's version, written by the program that creates or
-- upgrades the schema.
CREATE TABLE vesk_dbase.schema_info (
    version INTEGER NOT NULL
) STRICT;

-- Rule header, at most one per scope.
CREATE TABLE vesk_dbase.rule_basic_definition (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_year INTEGER NOT NULL,
    dep_id TEXT NOT NULL,
    depyr_code TEXT NOT NULL,
    ep_must_credit REAL,
    ep_sele_credit REAL,
    graduate_credit REAL,
    rule_memo TEXT,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT ux_rule_basic_definition_scope UNIQUE (rule_year, dep_id, depyr_code)
) STRICT;

-- Programs (course groups) of a scope.
CREATE TABLE vesk_dbase.rule_program_basic (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_year INTEGER NOT NULL,
    dep_id TEXT NOT NULL,
    depyr_code TEXT NOT NULL,
    program_id INTEGER NOT NULL,
    program_seq INTEGER,
    program_name TEXT,
    program_must_sele TEXT,
    program_note TEXT,
    program_credit REAL,
    general_id TEXT,
    program_type_id TEXT,
    program_memo TEXT,
    unit_level TEXT,
    -- key of the earlier year's row this one was copied from; NULL when made by hand
    copied_from INTEGER,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT ux_rule_program_basic_program_id UNIQUE (program_id)
) STRICT;

CREATE INDEX vesk_dbase.ix_rule_program_basic_scope
    ON rule_program_basic (rule_year, dep_id, depyr_code, program_seq);

-- One copy per program and year: a copy finds the program already copied, and two
-- copies of one scope at once cannot both succeed. Rows made by hand stay out
-- of it, so its statistics describe copies only.
CREATE UNIQUE INDEX vesk_dbase.ux_rule_program_basic_copied_from
    ON rule_program_basic (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

-- Programs that another department or class uses; class_id stands where
-- the owner's dep_id stands in rule_program_basic.
CREATE TABLE vesk_dbase.rule_college_use (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_year INTEGER NOT NULL,
    program_id INTEGER NOT NULL,
    class_id TEXT NOT NULL,
    depyr_code TEXT NOT NULL,
    program_credit REAL,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP
) STRICT;

CREATE INDEX vesk_dbase.ix_rule_college_use_program
    ON rule_college_use (rule_year, program_id);

CREATE INDEX vesk_dbase.ix_rule_college_use_scope
    ON rule_college_use (rule_year, class_id, depyr_code);

-- Subject lines: one subject placed in one program of a scope.
CREATE TABLE vesk_dbase.rule_program_relation (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_year INTEGER NOT NULL,
    dep_id TEXT NOT NULL,
    depyr_code TEXT NOT NULL,
    program_id INTEGER NOT NULL,
    subject_sysno INTEGER NOT NULL,
    subject_must_sele TEXT,
    subject_seq INTEGER,
    subject_note TEXT,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT ux_rule_program_relation_line
        UNIQUE (rule_year, dep_id, depyr_code, program_id, subject_sysno)
) STRICT;

-- A program's lines, and one line of it by subject (prerequisite texts).
CREATE INDEX vesk_dbase.ix_rule_program_relation_program
    ON rule_program_relation (rule_year, program_id, subject_sysno);

-- The program deletion guard looks for lines by program_id alone.
CREATE INDEX vesk_dbase.ix_rule_program_relation_program_id
    ON rule_program_relation (program_id);

-- Dependency select of a subject deletion: every line of a subject.
CREATE INDEX vesk_dbase.ix_rule_program_relation_subject
    ON rule_program_relation (subject_sysno);

-- Subjects of a rule year; dep_id / depyr_code is the maintaining department.
CREATE TABLE vesk_dbase.rule_subject (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    subject_sysno INTEGER NOT NULL,
    rule_year INTEGER NOT NULL,
    dep_id TEXT NOT NULL,
    depyr_code TEXT NOT NULL,
    subject_id TEXT,
    subject_name TEXT,
    subject_engname TEXT,
    subject_credit REAL,
    subject_eptype TEXT,
    -- key of the earlier year's row this one was copied from; NULL when made by hand
    copied_from INTEGER,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT ux_rule_subject_sysno UNIQUE (subject_sysno)
) STRICT;

-- Existing-subject lookup by name and credits within a scope.
CREATE INDEX vesk_dbase.ix_rule_subject_lookup
    ON rule_subject (rule_year, dep_id, depyr_code, subject_name);

-- One copy per subject and year: a copy finds the subject already copied, and two
-- copies of one scope at once cannot both succeed. Rows made by hand stay out
-- of it, so its statistics describe copies only.
CREATE UNIQUE INDEX vesk_dbase.ux_rule_subject_copied_from
    ON rule_subject (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

-- Prerequisite ('*') and background ('#') subjects of a subject line.
CREATE TABLE vesk_dbase.rule_subject_previous (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_year INTEGER NOT NULL,
    dep_id TEXT NOT NULL,
    depyr_code TEXT NOT NULL,
    program_id INTEGER NOT NULL,
    subject_sysno INTEGER NOT NULL,
    pre_type TEXT NOT NULL,
    pre_subject_sysno INTEGER NOT NULL,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT ux_rule_subject_previous_entry
        UNIQUE (rule_year, dep_id, depyr_code, program_id, subject_sysno,
                pre_type, pre_subject_sysno)
) STRICT;

-- The rows of a program's lines, read from the index alone. The program
-- leads, so that the index serves a lookup by program alone as well, and a
-- block of lines is read by index condition whatever plan is cached.
CREATE INDEX vesk_dbase.ix_rule_subject_previous_line
    ON rule_subject_previous (program_id, rule_year, subject_sysno, pre_type, pre_subject_sysno);

CREATE INDEX vesk_dbase.ix_rule_subject_previous_pre
    ON rule_subject_previous (rule_year, pre_subject_sysno);

-- Choose-M-of-N groups.
CREATE TABLE vesk_dbase.rule_subject_selmas (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    subject_selmas_id INTEGER NOT NULL,
    rule_year INTEGER NOT NULL,
    dep_id TEXT NOT NULL,
    depyr_code TEXT NOT NULL,
    program_id INTEGER NOT NULL,
    subject_n INTEGER,
    subject_m INTEGER,
    least_credit REAL,
    -- key of the earlier year's row this one was copied from; NULL when made by hand
    copied_from INTEGER,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT ux_rule_subject_selmas_id UNIQUE (subject_selmas_id)
) STRICT;

CREATE INDEX vesk_dbase.ix_rule_subject_selmas_scope
    ON rule_subject_selmas (rule_year, dep_id, depyr_code, program_id);

-- One copy per group and year: a copy finds the group already copied, and two
-- copies of one scope at once cannot both succeed. Rows made by hand stay out
-- of it, so its statistics describe copies only.
CREATE UNIQUE INDEX vesk_dbase.ux_rule_subject_selmas_copied_from
    ON rule_subject_selmas (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

-- Members of a choose-M-of-N group; carries the rule year only.
CREATE TABLE vesk_dbase.rule_subject_seldet (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    subject_selmas_id INTEGER NOT NULL,
    rule_year INTEGER NOT NULL,
    subject_sysno INTEGER NOT NULL,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT ux_rule_subject_seldet_member UNIQUE (subject_selmas_id, subject_sysno)
) STRICT;

CREATE INDEX vesk_dbase.ix_rule_subject_seldet_subject
    ON rule_subject_seldet (rule_year, subject_sysno);

-- Choose-M-of-N details by program; only the program deletion guard reads it.
CREATE TABLE vesk_dbase.rule_program_seldet (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_year INTEGER NOT NULL,
    dep_id TEXT NOT NULL,
    depyr_code TEXT NOT NULL,
    program_id INTEGER NOT NULL,
    subject_sysno INTEGER,
    create_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    update_date TEXT DEFAULT CURRENT_TIMESTAMP
) STRICT;

CREATE INDEX vesk_dbase.ix_rule_program_seldet_program_id
    ON rule_program_seldet (program_id);

-- Campus departments and classes; class_id uses the dep_id codes.
CREATE TABLE vesk_dbase.sub_class (
    class_id TEXT NOT NULL PRIMARY KEY,
    short_name TEXT,
    college TEXT,
    dep_level INTEGER
) STRICT;

-- Configuration items read at sign-in.
CREATE TABLE vesk_dbase.SUBJSELE_CONFIG (
    ITEM_NAME TEXT NOT NULL PRIMARY KEY,
    ITEM_VALUE TEXT
) STRICT;

-- ---------------------------------------------------------------------------
-- veskcc_db: personnel and department assignments
-- ---------------------------------------------------------------------------

-- ident is the personnel system's own number, not issued here.
CREATE TABLE veskcc_db.user_data (
    ident INTEGER PRIMARY KEY,
    account TEXT,
    u_id TEXT NOT NULL,
    p_status TEXT,
    p_cname TEXT
) STRICT;

CREATE INDEX veskcc_db.ix_user_data_u_id ON user_data (u_id);

CREATE TABLE veskcc_db.prog_role (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    ver_ident INTEGER NOT NULL,
    role_name TEXT NOT NULL
) STRICT;

CREATE TABLE veskcc_db.prog_role_member (
    ident INTEGER PRIMARY KEY AUTOINCREMENT,
    role_ident INTEGER NOT NULL,
    user_ident INTEGER NOT NULL
) STRICT;

CREATE INDEX veskcc_db.ix_prog_role_member_user ON prog_role_member (user_ident);

CREATE INDEX veskcc_db.ix_prog_role_member_role ON prog_role_member (role_ident);

CREATE TABLE veskcc_db.prog_member_depyr (
    member_ident INTEGER NOT NULL,
    DEPYR_CODE TEXT NOT NULL,
    year INTEGER NOT NULL,
    PRIMARY KEY (member_ident, DEPYR_CODE, year)
) STRICT;

CREATE INDEX veskcc_db.ix_prog_member_depyr_year ON prog_member_depyr (year, DEPYR_CODE);

-- Embedded sign-in only: Argon2id hashes written by the client's account tool.
CREATE TABLE veskcc_db.signin_account (
    u_id TEXT NOT NULL PRIMARY KEY,
    password_hash TEXT NOT NULL
) STRICT;

-- ---------------------------------------------------------------------------
-- academic: organisation units and key counters
-- ---------------------------------------------------------------------------

-- depyr_id is the unit-year's own number; parent names another depyr_id.
CREATE TABLE academic.tbZT_DEPYEAR (
    depyr_id INTEGER PRIMARY KEY,
    year INTEGER NOT NULL,
    dep_name TEXT,
    d_type TEXT,
    dep_level INTEGER,
    aa_flag TEXT,
    dorder INTEGER,
    parent INTEGER,
    depyr_code TEXT,
    dep_code TEXT,
    location TEXT
) STRICT;

CREATE INDEX academic.ix_tbzt_depyear_year ON tbZT_DEPYEAR (year);

-- Existing-subject lookup joins subjects to their unit by depyr_code.
CREATE INDEX academic.ix_tbzt_depyear_depyr_code ON tbZT_DEPYEAR (depyr_code);

CREATE TABLE academic.tbZT_DEPYEAR_DTYPE (
    d_type TEXT NOT NULL PRIMARY KEY,
    d_order INTEGER
) STRICT;

-- Counters of the key issuer: one row per (series, kind); a key is issued by
-- one upsert that adds the step and returns the new last_key.
CREATE TABLE academic.unique_key (
    key_series INTEGER NOT NULL,
    key_kind INTEGER NOT NULL,
    last_key INTEGER NOT NULL,
    PRIMARY KEY (key_series, key_kind)
) STRICT;

-- ---------------------------------------------------------------------------
-- vesk_dbase: change history of the rule tables
-- ---------------------------------------------------------------------------

-- Every change to the rule tables, written by their triggers: one row per
-- row inserted, changed or deleted. The scope columns say where the row
-- belongs (a group member takes its group's); old_values and new_values are
-- JSON objects: the whole row when added or deleted, the changed columns
-- when changed. The account is the one the client set on its connection
-- (the function cuili_account, which the data module defines).
CREATE TABLE vesk_dbase.rule_history (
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
CREATE INDEX vesk_dbase.ix_rule_history_scope
    ON rule_history (rule_year, depyr_code, ident);

-- A subject's history in every line that uses it, and a subject line's:
-- the rows that name a subject.
CREATE INDEX vesk_dbase.ix_rule_history_subject
    ON rule_history (subject_sysno, program_id)
    WHERE subject_sysno IS NOT NULL;

-- A program's history: its rows that name no subject.
CREATE INDEX vesk_dbase.ix_rule_history_program
    ON rule_history (program_id)
    WHERE subject_sysno IS NULL;

-- A group's history with its members'.
CREATE INDEX vesk_dbase.ix_rule_history_group
    ON rule_history (subject_selmas_id)
    WHERE subject_selmas_id IS NOT NULL;

CREATE TRIGGER vesk_dbase.th_rule_basic_definition_insert AFTER INSERT ON rule_basic_definition BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_basic_definition', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NULL, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'ep_must_credit', NEW.ep_must_credit, 'ep_sele_credit', NEW.ep_sele_credit, 'graduate_credit', NEW.graduate_credit, 'rule_memo', NEW.rule_memo);
END;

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

CREATE TRIGGER vesk_dbase.th_rule_basic_definition_delete AFTER DELETE ON rule_basic_definition BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_basic_definition', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, NULL, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'ep_must_credit', OLD.ep_must_credit, 'ep_sele_credit', OLD.ep_sele_credit, 'graduate_credit', OLD.graduate_credit, 'rule_memo', OLD.rule_memo), NULL;
END;

CREATE TRIGGER vesk_dbase.th_rule_program_basic_insert AFTER INSERT ON rule_program_basic BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_basic', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'program_seq', NEW.program_seq, 'program_name', NEW.program_name, 'program_must_sele', NEW.program_must_sele, 'program_note', NEW.program_note, 'program_credit', NEW.program_credit, 'general_id', NEW.general_id, 'program_type_id', NEW.program_type_id, 'program_memo', NEW.program_memo, 'unit_level', NEW.unit_level, 'copied_from', NEW.copied_from);
END;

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

CREATE TRIGGER vesk_dbase.th_rule_program_basic_delete AFTER DELETE ON rule_program_basic BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_basic', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'program_seq', OLD.program_seq, 'program_name', OLD.program_name, 'program_must_sele', OLD.program_must_sele, 'program_note', OLD.program_note, 'program_credit', OLD.program_credit, 'general_id', OLD.general_id, 'program_type_id', OLD.program_type_id, 'program_memo', OLD.program_memo, 'unit_level', OLD.unit_level, 'copied_from', OLD.copied_from), NULL;
END;

CREATE TRIGGER vesk_dbase.th_rule_college_use_insert AFTER INSERT ON rule_college_use BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_college_use', NEW.ident, 'I', NEW.rule_year, NEW.class_id, NEW.depyr_code, NEW.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'program_id', NEW.program_id, 'class_id', NEW.class_id, 'depyr_code', NEW.depyr_code, 'program_credit', NEW.program_credit);
END;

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

CREATE TRIGGER vesk_dbase.th_rule_college_use_delete AFTER DELETE ON rule_college_use BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_college_use', OLD.ident, 'D', OLD.rule_year, OLD.class_id, OLD.depyr_code, OLD.program_id, NULL, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'program_id', OLD.program_id, 'class_id', OLD.class_id, 'depyr_code', OLD.depyr_code, 'program_credit', OLD.program_credit), NULL;
END;

CREATE TRIGGER vesk_dbase.th_rule_program_relation_insert AFTER INSERT ON rule_program_relation BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_relation', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'subject_sysno', NEW.subject_sysno, 'subject_must_sele', NEW.subject_must_sele, 'subject_seq', NEW.subject_seq, 'subject_note', NEW.subject_note);
END;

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

CREATE TRIGGER vesk_dbase.th_rule_program_relation_delete AFTER DELETE ON rule_program_relation BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_relation', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, OLD.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'subject_sysno', OLD.subject_sysno, 'subject_must_sele', OLD.subject_must_sele, 'subject_seq', OLD.subject_seq, 'subject_note', OLD.subject_note), NULL;
END;

CREATE TRIGGER vesk_dbase.th_rule_subject_insert AFTER INSERT ON rule_subject BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NULL, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('subject_sysno', NEW.subject_sysno, 'rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'subject_id', NEW.subject_id, 'subject_name', NEW.subject_name, 'subject_engname', NEW.subject_engname, 'subject_credit', NEW.subject_credit, 'subject_eptype', NEW.subject_eptype, 'copied_from', NEW.copied_from);
END;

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

CREATE TRIGGER vesk_dbase.th_rule_subject_delete AFTER DELETE ON rule_subject BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, NULL, OLD.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('subject_sysno', OLD.subject_sysno, 'rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'subject_id', OLD.subject_id, 'subject_name', OLD.subject_name, 'subject_engname', OLD.subject_engname, 'subject_credit', OLD.subject_credit, 'subject_eptype', OLD.subject_eptype, 'copied_from', OLD.copied_from), NULL;
END;

CREATE TRIGGER vesk_dbase.th_rule_subject_previous_insert AFTER INSERT ON rule_subject_previous BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_previous', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'subject_sysno', NEW.subject_sysno, 'pre_type', NEW.pre_type, 'pre_subject_sysno', NEW.pre_subject_sysno);
END;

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

CREATE TRIGGER vesk_dbase.th_rule_subject_previous_delete AFTER DELETE ON rule_subject_previous BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_previous', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, OLD.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'subject_sysno', OLD.subject_sysno, 'pre_type', OLD.pre_type, 'pre_subject_sysno', OLD.pre_subject_sysno), NULL;
END;

CREATE TRIGGER vesk_dbase.th_rule_subject_selmas_insert AFTER INSERT ON rule_subject_selmas BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_selmas', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NULL, NEW.subject_selmas_id, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('subject_selmas_id', NEW.subject_selmas_id, 'rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'subject_n', NEW.subject_n, 'subject_m', NEW.subject_m, 'least_credit', NEW.least_credit, 'copied_from', NEW.copied_from);
END;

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

CREATE TRIGGER vesk_dbase.th_rule_subject_selmas_delete AFTER DELETE ON rule_subject_selmas BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_subject_selmas', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, NULL, OLD.subject_selmas_id, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('subject_selmas_id', OLD.subject_selmas_id, 'rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'subject_n', OLD.subject_n, 'subject_m', OLD.subject_m, 'least_credit', OLD.least_credit, 'copied_from', OLD.copied_from), NULL;
END;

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

CREATE TRIGGER vesk_dbase.th_rule_program_seldet_insert AFTER INSERT ON rule_program_seldet BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_seldet', NEW.ident, 'I', NEW.rule_year, NEW.dep_id, NEW.depyr_code, NEW.program_id, NEW.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        NULL, json_object('rule_year', NEW.rule_year, 'dep_id', NEW.dep_id, 'depyr_code', NEW.depyr_code, 'program_id', NEW.program_id, 'subject_sysno', NEW.subject_sysno);
END;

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

CREATE TRIGGER vesk_dbase.th_rule_program_seldet_delete AFTER DELETE ON rule_program_seldet BEGIN
    INSERT INTO rule_history (table_name, row_ident, action, rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at, old_values, new_values)
    SELECT 'rule_program_seldet', OLD.ident, 'D', OLD.rule_year, OLD.dep_id, OLD.depyr_code, OLD.program_id, OLD.subject_sysno, NULL, cuili_account(), strftime('%Y-%m-%d %H:%M:%S', 'now'),
        json_object('rule_year', OLD.rule_year, 'dep_id', OLD.dep_id, 'depyr_code', OLD.depyr_code, 'program_id', OLD.program_id, 'subject_sysno', OLD.subject_sysno), NULL;
END;

-- ---------------------------------------------------------------------------
-- vesk_dbase: value limits
-- ---------------------------------------------------------------------------

-- Values within the limits the client keeps (a program's and a subject's
-- names and notes that fit a line of the printed summary, the memo, credits
-- from 0 in half-credit steps, 必 or 選 as the kind, no second program of one
-- name and kind in a unit, no line as its own prerequisite or background).
-- Each refusal names its check as ck_<table>_<what>; the client shows the user
-- which value was refused. Rows stored before keep their values and still
-- load: only a row written from now on must keep the limits.
-- SQLite: checked by triggers before every insert and update.

CREATE TRIGGER vesk_dbase.tv_rule_basic_definition_insert BEFORE INSERT ON rule_basic_definition
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_ep_must_credit') WHERE NOT (NEW.ep_must_credit >= 0 AND NEW.ep_must_credit <= 300 AND NEW.ep_must_credit * 2 = round(NEW.ep_must_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_ep_sele_credit') WHERE NOT (NEW.ep_sele_credit >= 0 AND NEW.ep_sele_credit <= 300 AND NEW.ep_sele_credit * 2 = round(NEW.ep_sele_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_graduate_credit') WHERE NOT (NEW.graduate_credit >= 0 AND NEW.graduate_credit <= 300 AND NEW.graduate_credit * 2 = round(NEW.graduate_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_rule_memo') WHERE length(NEW.rule_memo) > 6000;
END;

CREATE TRIGGER vesk_dbase.tv_rule_basic_definition_update BEFORE UPDATE ON rule_basic_definition
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_ep_must_credit') WHERE NOT (NEW.ep_must_credit >= 0 AND NEW.ep_must_credit <= 300 AND NEW.ep_must_credit * 2 = round(NEW.ep_must_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_ep_sele_credit') WHERE NOT (NEW.ep_sele_credit >= 0 AND NEW.ep_sele_credit <= 300 AND NEW.ep_sele_credit * 2 = round(NEW.ep_sele_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_graduate_credit') WHERE NOT (NEW.graduate_credit >= 0 AND NEW.graduate_credit <= 300 AND NEW.graduate_credit * 2 = round(NEW.graduate_credit * 2));
    SELECT RAISE(ABORT, 'ck_rule_basic_definition_rule_memo') WHERE length(NEW.rule_memo) > 6000;
END;

CREATE TRIGGER vesk_dbase.tv_rule_program_basic_insert BEFORE INSERT ON rule_program_basic
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_name') WHERE length(NEW.program_name) > 40;
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_note') WHERE length(NEW.program_note) > 100;
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_must_sele') WHERE NEW.program_must_sele NOT IN ('必', '選');
END;

CREATE TRIGGER vesk_dbase.tv_rule_program_basic_update BEFORE UPDATE ON rule_program_basic
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_name') WHERE length(NEW.program_name) > 40;
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_note') WHERE length(NEW.program_note) > 100;
    SELECT RAISE(ABORT, 'ck_rule_program_basic_program_must_sele') WHERE NEW.program_must_sele NOT IN ('必', '選');
END;

CREATE TRIGGER vesk_dbase.tv_rule_program_relation_insert BEFORE INSERT ON rule_program_relation
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_relation_subject_must_sele') WHERE NEW.subject_must_sele NOT IN ('必', '選');
    SELECT RAISE(ABORT, 'ck_rule_program_relation_subject_note') WHERE length(NEW.subject_note) > 100;
END;

CREATE TRIGGER vesk_dbase.tv_rule_program_relation_update BEFORE UPDATE ON rule_program_relation
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_relation_subject_must_sele') WHERE NEW.subject_must_sele NOT IN ('必', '選');
    SELECT RAISE(ABORT, 'ck_rule_program_relation_subject_note') WHERE length(NEW.subject_note) > 100;
END;

CREATE TRIGGER vesk_dbase.tv_rule_subject_insert BEFORE INSERT ON rule_subject
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_id') WHERE length(NEW.subject_id) > 20;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_name') WHERE length(NEW.subject_name) > 40;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_engname') WHERE length(NEW.subject_engname) > 120;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_credit') WHERE NOT (NEW.subject_credit >= 0 AND NEW.subject_credit <= 20 AND NEW.subject_credit * 2 = round(NEW.subject_credit * 2));
END;

CREATE TRIGGER vesk_dbase.tv_rule_subject_update BEFORE UPDATE ON rule_subject
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_id') WHERE length(NEW.subject_id) > 20;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_name') WHERE length(NEW.subject_name) > 40;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_engname') WHERE length(NEW.subject_engname) > 120;
    SELECT RAISE(ABORT, 'ck_rule_subject_subject_credit') WHERE NOT (NEW.subject_credit >= 0 AND NEW.subject_credit <= 20 AND NEW.subject_credit * 2 = round(NEW.subject_credit * 2));
END;

CREATE TRIGGER vesk_dbase.tv_rule_subject_previous_insert BEFORE INSERT ON rule_subject_previous
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_previous_not_itself') WHERE NEW.pre_subject_sysno = NEW.subject_sysno;
END;

CREATE TRIGGER vesk_dbase.tv_rule_subject_previous_update BEFORE UPDATE ON rule_subject_previous
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_previous_not_itself') WHERE NEW.pre_subject_sysno = NEW.subject_sysno;
END;

CREATE TRIGGER vesk_dbase.tv_rule_subject_selmas_insert BEFORE INSERT ON rule_subject_selmas
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_selmas_least_credit') WHERE NOT (NEW.least_credit >= 0 AND NEW.least_credit <= 300 AND NEW.least_credit * 2 = round(NEW.least_credit * 2));
END;

CREATE TRIGGER vesk_dbase.tv_rule_subject_selmas_update BEFORE UPDATE ON rule_subject_selmas
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_subject_selmas_least_credit') WHERE NOT (NEW.least_credit >= 0 AND NEW.least_credit <= 300 AND NEW.least_credit * 2 = round(NEW.least_credit * 2));
END;

-- One name and kind once in a unit; a row that keeps both is not asked again.
CREATE TRIGGER vesk_dbase.tv_rule_program_basic_same_name_insert
    BEFORE INSERT ON rule_program_basic
    WHEN EXISTS (SELECT 1 FROM rule_program_basic p
                 WHERE p.rule_year = NEW.rule_year AND p.dep_id = NEW.dep_id
                   AND p.depyr_code = NEW.depyr_code AND p.program_name = NEW.program_name
                   AND p.program_must_sele = NEW.program_must_sele)
BEGIN
    SELECT RAISE(ABORT, 'ck_rule_program_basic_same_name');
END;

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
