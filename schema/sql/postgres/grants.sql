-- Rights of the group role cuili_user, which every client sign-in role joins.
-- The client reads everything it shows and writes only the rule tables (each
-- write checked by rights.sql); personnel and organisation data stay
-- read-only, and the key counters are reached only through academic.issue_key.

GRANT USAGE ON SCHEMA vesk_dbase, veskcc_db, academic TO cuili_user;

-- vesk_dbase: reference tables and the schema version are read-only.
GRANT SELECT ON
    vesk_dbase.sub_class,
    vesk_dbase.SUBJSELE_CONFIG,
    vesk_dbase.schema_info
    TO cuili_user;

-- vesk_dbase: the rule tables are maintained by the client.
GRANT SELECT, INSERT, UPDATE, DELETE ON
    vesk_dbase.rule_basic_definition,
    vesk_dbase.rule_program_basic,
    vesk_dbase.rule_college_use,
    vesk_dbase.rule_program_relation,
    vesk_dbase.rule_subject,
    vesk_dbase.rule_subject_previous,
    vesk_dbase.rule_subject_selmas,
    vesk_dbase.rule_subject_seldet,
    vesk_dbase.rule_program_seldet
    TO cuili_user;

-- No sequence rights: identity values are the database's (rights.sql narrows INSERT
-- and UPDATE to every column but ident).

-- veskcc_db: personnel accounts, roles and department assignments.
GRANT SELECT ON
    veskcc_db.user_data,
    veskcc_db.prog_role,
    veskcc_db.prog_role_member,
    veskcc_db.prog_member_depyr
    TO cuili_user;

-- academic: organisation units and their type order.
GRANT SELECT ON
    academic.tbZT_DEPYEAR,
    academic.tbZT_DEPYEAR_DTYPE
    TO cuili_user;
