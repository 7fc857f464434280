-- Cuili database schema, SQLite 3.40.
-- The three databases are separate files ATTACHed to one connection as
-- vesk_dbase (course rules, department list, configuration),
-- veskcc_db (personnel accounts, roles, department assignments) and
-- academic (organisation units of each year, unit types, key counters).
-- Every table is STRICT so that a value of the wrong kind is refused.
-- No foreign keys: the client deletes in its own order and guards in code.
-- No CHECK constraints on value codes: the screens must show whatever is stored.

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
