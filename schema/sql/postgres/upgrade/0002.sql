-- 年度複製的來源欄位（copied_from）與其索引；科目列與先修科目依學程讀取的索引；資料庫端的維護權限檢查與取號函式
-- Version 1 to 2. Written to run also on a database that an earlier program
-- made with these columns, functions and triggers already and recorded as
-- version 1: every change is one that may be made twice.

ALTER TABLE vesk_dbase.rule_program_basic ADD COLUMN IF NOT EXISTS copied_from integer;
ALTER TABLE vesk_dbase.rule_subject ADD COLUMN IF NOT EXISTS copied_from integer;
ALTER TABLE vesk_dbase.rule_subject_selmas ADD COLUMN IF NOT EXISTS copied_from integer;

DROP INDEX IF EXISTS vesk_dbase.ux_rule_program_basic_copied_from;
CREATE UNIQUE INDEX ux_rule_program_basic_copied_from
    ON vesk_dbase.rule_program_basic (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

DROP INDEX IF EXISTS vesk_dbase.ux_rule_subject_copied_from;
CREATE UNIQUE INDEX ux_rule_subject_copied_from
    ON vesk_dbase.rule_subject (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

DROP INDEX IF EXISTS vesk_dbase.ux_rule_subject_selmas_copied_from;
CREATE UNIQUE INDEX ux_rule_subject_selmas_copied_from
    ON vesk_dbase.rule_subject_selmas (rule_year, copied_from)
    WHERE copied_from IS NOT NULL;

DROP INDEX IF EXISTS vesk_dbase.ix_rule_program_relation_program;
CREATE INDEX ix_rule_program_relation_program
    ON vesk_dbase.rule_program_relation (rule_year, program_id, subject_sysno);

DROP INDEX IF EXISTS vesk_dbase.ix_rule_subject_previous_program_id;
DROP INDEX IF EXISTS vesk_dbase.ix_rule_subject_previous_line;
CREATE INDEX ix_rule_subject_previous_line
    ON vesk_dbase.rule_subject_previous
    (program_id, rule_year, subject_sysno, pre_type, pre_subject_sysno);

-- The key counters are reached only through academic.issue_key from now on.
REVOKE ALL ON academic.unique_key FROM cuili_user;

-- Rights enforced by the database. A sign-in role may reach the server with
-- any tool, not only the client, so every write to the rule tables repeats
-- the client's rules here:
--   * the role signed in has an active personnel row (u_id = the role name,
--     p_status not '0');
--   * the office (last role row 課務組 or 程式設計員) writes every scope;
--   * everyone else writes only the department-year codes assigned to them in
--     the row's year; a department user (last role row 課務系統使用人員) only
--     in the planning year and only while planning is not OFF.
-- The owner of the tables (the administration tool) is not checked. A refused
-- write raises SQLSTATE 42501, as a missing privilege does.
-- Keys come from academic.issue_key, which alone may touch the counters.

CREATE OR REPLACE FUNCTION veskcc_db.signed_in_person()
    RETURNS integer
    LANGUAGE plpgsql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    person integer;
    status text;
BEGIN
    -- The first row of the account, as the sign-in reads it.
    SELECT u.ident, u.p_status INTO person, status
      FROM veskcc_db.user_data u
     WHERE u.u_id = current_user
     ORDER BY u.ident
     LIMIT 1;
    IF NOT FOUND OR status = '0' THEN
        RETURN NULL;
    END IF;
    RETURN person;
END
$$;

CREATE OR REPLACE FUNCTION vesk_dbase.may_write_scope(p_rule_year integer, p_depyr_code text)
    RETURNS boolean
    LANGUAGE plpgsql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    person integer := veskcc_db.signed_in_person();
    last_role text;
    plan_year text;
    plan_control text;
BEGIN
    IF person IS NULL THEN
        RETURN false;
    END IF;
    -- Every role row overwrites the one before: the last one decides.
    SELECT pr.role_name INTO last_role
      FROM veskcc_db.prog_role pr
      JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident
     WHERE pr.ver_ident = 0 AND prm.user_ident = person
     ORDER BY prm.ident DESC, pr.ident DESC
     LIMIT 1;
    IF last_role IN ('課務組', '程式設計員') THEN
        RETURN true;
    END IF;
    IF NOT EXISTS (
        SELECT 1
          FROM veskcc_db.prog_role pr
          JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident
          JOIN veskcc_db.prog_member_depyr pmd ON pmd.member_ident = prm.ident
         WHERE pr.ver_ident = 0 AND pr.role_name = '課務系統使用人員'
           AND prm.user_ident = person
           AND pmd.year = p_rule_year AND pmd.DEPYR_CODE = p_depyr_code) THEN
        RETURN false;
    END IF;
    IF last_role IS DISTINCT FROM '課務系統使用人員' THEN
        RETURN true;
    END IF;
    SELECT btrim(c.ITEM_VALUE, ' ') INTO plan_year
      FROM vesk_dbase.SUBJSELE_CONFIG c WHERE c.ITEM_NAME = '學程課規規劃學年';
    SELECT btrim(c.ITEM_VALUE, ' ') INTO plan_control
      FROM vesk_dbase.SUBJSELE_CONFIG c WHERE c.ITEM_NAME = '學程課規規劃控制';
    RETURN plan_year = p_rule_year::text AND plan_control IS DISTINCT FROM 'OFF';
END
$$;

-- The owner of a table, and roles acting as it, pass unchecked.
CREATE OR REPLACE FUNCTION vesk_dbase.writes_as_owner(p_table oid)
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT pg_has_role(current_user, c.relowner, 'MEMBER') FROM pg_class c WHERE c.oid = p_table
$$;

-- Rows that carry their own scope (rule_year, depyr_code): the old row must be
-- in a writable scope, and so must the new one.
CREATE OR REPLACE FUNCTION vesk_dbase.check_scope_write()
    RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NOT vesk_dbase.writes_as_owner(TG_RELID) THEN
        IF TG_OP <> 'INSERT' THEN
            IF NOT vesk_dbase.may_write_scope(OLD.rule_year, OLD.depyr_code) THEN
                RAISE EXCEPTION '您沒有維護此資料的權限，資料未存檔!!' USING ERRCODE = '42501';
            END IF;
        END IF;
        IF TG_OP <> 'DELETE' THEN
            IF NOT vesk_dbase.may_write_scope(NEW.rule_year, NEW.depyr_code) THEN
                RAISE EXCEPTION '您沒有維護此資料的權限，資料未存檔!!' USING ERRCODE = '42501';
            END IF;
        END IF;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END
$$;

-- Members of a choose-M-of-N group carry no scope of their own: they are
-- checked through their group. A member whose group is gone (the group
-- deletion removes the group first) belongs to nobody and may be removed.
CREATE OR REPLACE FUNCTION vesk_dbase.check_group_member_write()
    RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    group_year integer;
    group_code text;
BEGIN
    IF NOT vesk_dbase.writes_as_owner(TG_RELID) THEN
        IF TG_OP <> 'INSERT' THEN
            SELECT g.rule_year, g.depyr_code INTO group_year, group_code
              FROM vesk_dbase.rule_subject_selmas g
             WHERE g.subject_selmas_id = OLD.subject_selmas_id;
            IF (FOUND AND NOT vesk_dbase.may_write_scope(group_year, group_code))
               OR veskcc_db.signed_in_person() IS NULL THEN
                RAISE EXCEPTION '您沒有維護此資料的權限，資料未存檔!!' USING ERRCODE = '42501';
            END IF;
        END IF;
        IF TG_OP <> 'DELETE' THEN
            SELECT g.rule_year, g.depyr_code INTO group_year, group_code
              FROM vesk_dbase.rule_subject_selmas g
             WHERE g.subject_selmas_id = NEW.subject_selmas_id;
            IF NOT vesk_dbase.may_write_scope(group_year, group_code) THEN
                RAISE EXCEPTION '您沒有維護此資料的權限，資料未存檔!!' USING ERRCODE = '42501';
            END IF;
        END IF;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END
$$;

CREATE OR REPLACE TRIGGER tr_rule_basic_definition_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_basic_definition
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE OR REPLACE TRIGGER tr_rule_program_basic_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_program_basic
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE OR REPLACE TRIGGER tr_rule_college_use_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_college_use
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE OR REPLACE TRIGGER tr_rule_program_relation_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_program_relation
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE OR REPLACE TRIGGER tr_rule_subject_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_subject
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE OR REPLACE TRIGGER tr_rule_subject_previous_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_subject_previous
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE OR REPLACE TRIGGER tr_rule_subject_selmas_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_subject_selmas
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE OR REPLACE TRIGGER tr_rule_program_seldet_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_program_seldet
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE OR REPLACE TRIGGER tr_rule_subject_seldet_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_subject_seldet
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_group_member_write();

-- The key issuer: returns the last of p_step new keys. Runs with its owner's
-- rights, so the counters need no grant; given a year, a counter left behind
-- the identifiers stored for that year moves past them instead of handing out
-- a used key.
CREATE OR REPLACE FUNCTION academic.issue_key(p_series integer, p_kind integer, p_rule_year integer,
                                   p_step integer)
    RETURNS integer
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    low bigint := p_rule_year::bigint * 10000000;
    stored bigint;
    issued integer;
BEGIN
    IF p_step IS NULL OR p_step < 1 OR p_step > 1000000 THEN
        RAISE EXCEPTION '取號數量不正確' USING ERRCODE = '22023';
    END IF;
    IF p_rule_year IS NOT NULL THEN
        IF p_series = 700 AND p_kind = 0 THEN
            SELECT max(s.subject_sysno) INTO stored FROM vesk_dbase.rule_subject s
             WHERE s.subject_sysno >= low AND s.subject_sysno < low + 10000000;
        ELSIF p_series = 710 AND p_kind = 4 THEN
            SELECT max(p.program_id) INTO stored FROM vesk_dbase.rule_program_basic p
             WHERE p.program_id >= low AND p.program_id < low + 10000000;
        ELSIF p_series = 710 AND p_kind = 7 THEN
            SELECT max(g.subject_selmas_id) INTO stored FROM vesk_dbase.rule_subject_selmas g
             WHERE g.subject_selmas_id >= low AND g.subject_selmas_id < low + 10000000;
        END IF;
    END IF;
    INSERT INTO academic.unique_key AS k (key_series, key_kind, last_key)
    VALUES (p_series, p_kind, coalesce(stored - low, 0) + p_step)
    ON CONFLICT (key_series, key_kind)
        DO UPDATE SET last_key = greatest(k.last_key, excluded.last_key - p_step) + p_step
    RETURNING k.last_key INTO issued;
    RETURN issued;
END
$$;

REVOKE ALL ON FUNCTION academic.issue_key(integer, integer, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION academic.issue_key(integer, integer, integer, integer) TO cuili_user;
