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

-- veskcc_db.signed_in_person(), the person signed in, follows below with
-- the rules on locks, keys and references.

CREATE FUNCTION vesk_dbase.may_write_scope(p_rule_year integer, p_depyr_code text)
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
CREATE FUNCTION vesk_dbase.writes_as_owner(p_table oid)
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT pg_has_role(current_user, c.relowner, 'MEMBER') FROM pg_class c WHERE c.oid = p_table
$$;

-- Rows that carry their own scope (rule_year, depyr_code): the old row must be
-- in a writable scope, and so must the new one.
CREATE FUNCTION vesk_dbase.check_scope_write()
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
CREATE FUNCTION vesk_dbase.check_group_member_write()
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

CREATE TRIGGER tr_rule_basic_definition_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_basic_definition
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE TRIGGER tr_rule_program_basic_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_program_basic
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE TRIGGER tr_rule_college_use_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_college_use
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE TRIGGER tr_rule_program_relation_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_program_relation
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE TRIGGER tr_rule_subject_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_subject
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE TRIGGER tr_rule_subject_previous_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_subject_previous
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE TRIGGER tr_rule_subject_selmas_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_subject_selmas
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE TRIGGER tr_rule_program_seldet_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_program_seldet
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_scope_write();
CREATE TRIGGER tr_rule_subject_seldet_rights
    BEFORE INSERT OR UPDATE OR DELETE ON vesk_dbase.rule_subject_seldet
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_group_member_write();

-- ---------------------------------------------------------------------------
-- Logins, row locks, keys, references and reading (also upgrade step 3)
-- ---------------------------------------------------------------------------
-- Version 2 to 3: the server's rights model, part two.
--   * A sign-in role logs in only while its personnel row is active: a
--     trigger on veskcc_db.user_data keeps LOGIN / NOLOGIN in step with it,
--     in the transaction that changes the row.
--   * Row-level security: only a role with an active personnel row reads the
--     rule tables; a row is locked (FOR UPDATE / FOR SHARE) or updated only
--     where it may be written; personnel and role rows are read only as far as
--     the signed-in person's own.
--   * Keys: issue_key checks the caller, caps each series to its year's range
--     and refuses to overflow it; stored identifiers lie in their year's range
--     and not ahead of the counter; identity columns and their sequences are
--     the database's alone.
--   * References: a row points only at programs and subjects that its writer
--     may write, that its scope uses, or that its scope's lines already use;
--     dep_id agrees with the department-year code.

-- The signed-in person is the session's own login role, also inside the key
-- issuer, which runs with its owner's rights. Owner's rights here too, so that
-- the personnel table's own read policy can ask for it.
CREATE OR REPLACE FUNCTION veskcc_db.signed_in_person()
    RETURNS integer
    LANGUAGE plpgsql STABLE
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    person integer;
    status text;
BEGIN
    -- The first row of the account, as the sign-in reads it.
    SELECT u.ident, u.p_status INTO person, status
      FROM veskcc_db.user_data u
     WHERE u.u_id = session_user
     ORDER BY u.ident
     LIMIT 1;
    IF NOT FOUND OR status = '0' THEN
        RETURN NULL;
    END IF;
    RETURN person;
END
$$;

REVOKE ALL ON FUNCTION veskcc_db.signed_in_person() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION veskcc_db.signed_in_person() TO cuili_user;

-- The office (last role row 課務組 or 程式設計員) writes every scope.
CREATE OR REPLACE FUNCTION vesk_dbase.writes_every_scope()
    RETURNS boolean
    LANGUAGE plpgsql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    person integer := veskcc_db.signed_in_person();
    last_role text;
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
    RETURN coalesce(last_role IN ('課務組', '程式設計員'), false);
END
$$;

-- May a row of the year reach into the scope? Any year and code of the
-- office's; otherwise the codes assigned in the year, the planning year only
-- for a department user, and only while planning is not OFF.
CREATE OR REPLACE FUNCTION vesk_dbase.may_write_year(p_rule_year integer)
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT vesk_dbase.writes_every_scope() OR EXISTS (
        SELECT 1
          FROM veskcc_db.prog_role pr
          JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident
          JOIN veskcc_db.prog_member_depyr pmd ON pmd.member_ident = prm.ident
         WHERE pr.ver_ident = 0 AND pr.role_name = '課務系統使用人員'
           AND prm.user_ident = veskcc_db.signed_in_person()
           AND pmd.year = p_rule_year
           AND vesk_dbase.may_write_scope(p_rule_year, pmd.DEPYR_CODE))
$$;

-- A program of the year that the row's writer may write, or one that the
-- row's own scope uses (rule_college_use).
CREATE OR REPLACE FUNCTION vesk_dbase.may_refer_to_program(p_rule_year integer, p_dep_id text,
                                                           p_depyr_code text, p_program integer)
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (
        SELECT 1 FROM vesk_dbase.rule_program_basic p
         WHERE p.program_id = p_program AND p.rule_year = p_rule_year
           AND (vesk_dbase.may_write_scope(p.rule_year, p.depyr_code)
                OR EXISTS (SELECT 1 FROM vesk_dbase.rule_college_use u
                            WHERE u.rule_year = p_rule_year AND u.program_id = p_program
                              AND u.class_id = p_dep_id AND u.depyr_code = p_depyr_code)))
$$;

-- A subject of the year that the row's writer may write, or a shared one that
-- a line of the row's scope or of the row's program already uses.
CREATE OR REPLACE FUNCTION vesk_dbase.may_refer_to_subject(p_rule_year integer, p_dep_id text,
                                                           p_depyr_code text, p_program integer,
                                                           p_sysno integer)
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (
        SELECT 1 FROM vesk_dbase.rule_subject s
         WHERE s.subject_sysno = p_sysno AND s.rule_year = p_rule_year
           AND (vesk_dbase.may_write_scope(s.rule_year, s.depyr_code)
                OR EXISTS (SELECT 1 FROM vesk_dbase.rule_program_relation r
                            WHERE r.rule_year = p_rule_year AND r.subject_sysno = p_sysno
                              AND ((r.dep_id = p_dep_id AND r.depyr_code = p_depyr_code)
                                   OR r.program_id = p_program))))
$$;

-- References of a written row: checked when it is added and when a reference
-- or its scope changes, so rows stored earlier stay editable.
CREATE OR REPLACE FUNCTION vesk_dbase.check_references()
    RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    n jsonb := to_jsonb(NEW);
    o jsonb;
    ref_dep text := coalesce(n ->> 'dep_id', n ->> 'class_id');
    ref_code text := n ->> 'depyr_code';
    ref_program integer := (n ->> 'program_id')::integer;
    ok boolean := true;
    office boolean;
BEGIN
    IF vesk_dbase.writes_as_owner(TG_RELID) THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE' THEN
        o := to_jsonb(OLD);
        IF (n -> 'rule_year', n -> 'dep_id', n -> 'class_id', n -> 'depyr_code',
            n -> 'program_id', n -> 'subject_sysno', n -> 'pre_subject_sysno',
            n -> 'subject_selmas_id')
           IS NOT DISTINCT FROM
           (o -> 'rule_year', o -> 'dep_id', o -> 'class_id', o -> 'depyr_code',
            o -> 'program_id', o -> 'subject_sysno', o -> 'pre_subject_sysno',
            o -> 'subject_selmas_id') THEN
            RETURN NEW;
        END IF;
    END IF;
    office := vesk_dbase.writes_every_scope();
    IF TG_TABLE_NAME = 'rule_subject_seldet' THEN
        -- A member takes the scope and the program of its group.
        SELECT g.dep_id, g.depyr_code, g.program_id INTO ref_dep, ref_code, ref_program
          FROM vesk_dbase.rule_subject_selmas g
         WHERE g.subject_selmas_id = NEW.subject_selmas_id AND g.rule_year = NEW.rule_year;
        ok := FOUND OR office;
    ELSIF office THEN
        -- The department is the one of the code in that year, where the year
        -- has its units already.
        ok := NOT EXISTS (SELECT 1 FROM academic.tbZT_DEPYEAR d
                           WHERE d.year = NEW.rule_year AND d.depyr_code = ref_code
                             AND d.dep_code IS DISTINCT FROM ref_dep);
    ELSE
        ok := EXISTS (SELECT 1 FROM academic.tbZT_DEPYEAR d
                       WHERE d.year = NEW.rule_year AND d.depyr_code = ref_code
                         AND d.dep_code = ref_dep);
    END IF;
    IF ok AND NOT office THEN
        IF TG_TABLE_NAME = 'rule_college_use' THEN
            -- Only the program's own maintainers say who uses it.
            ok := EXISTS (SELECT 1 FROM vesk_dbase.rule_program_basic p
                           WHERE p.program_id = ref_program AND p.rule_year = NEW.rule_year
                             AND vesk_dbase.may_write_scope(p.rule_year, p.depyr_code));
        ELSIF TG_TABLE_NAME IN ('rule_program_relation', 'rule_subject_previous',
                                'rule_subject_selmas', 'rule_program_seldet') THEN
            ok := vesk_dbase.may_refer_to_program(NEW.rule_year, ref_dep, ref_code, ref_program);
        END IF;
        IF TG_TABLE_NAME IN ('rule_program_relation', 'rule_subject_previous',
                             'rule_subject_seldet', 'rule_program_seldet') THEN
            IF ok AND n ->> 'subject_sysno' IS NOT NULL THEN
                ok := vesk_dbase.may_refer_to_subject(NEW.rule_year, ref_dep, ref_code,
                                                      ref_program,
                                                      (n ->> 'subject_sysno')::integer);
            END IF;
            IF ok AND n ->> 'pre_subject_sysno' IS NOT NULL THEN
                ok := vesk_dbase.may_refer_to_subject(NEW.rule_year, ref_dep, ref_code,
                                                      ref_program,
                                                      (n ->> 'pre_subject_sysno')::integer);
            END IF;
        END IF;
    END IF;
    IF NOT ok THEN
        RAISE EXCEPTION '您沒有維護此資料的權限，資料未存檔!!' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END
$$;

-- The last key issued in a series; 0 before the first.
CREATE OR REPLACE FUNCTION academic.issued_key(p_series integer, p_kind integer)
    RETURNS integer
    LANGUAGE sql STABLE
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT coalesce((SELECT k.last_key FROM academic.unique_key k
                      WHERE k.key_series = p_series AND k.key_kind = p_kind), 0)
$$;

REVOKE ALL ON FUNCTION academic.issued_key(integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION academic.issued_key(integer, integer) TO cuili_user;

-- An identifier stored by a sign-in role lies in its rule year's range
-- (year * 10000000 + a key) and not ahead of the keys issued so far, so no row
-- can move the counter into another year's range or onto a later key.
-- Arguments: the column, the series and the kind of its keys.
CREATE OR REPLACE FUNCTION vesk_dbase.check_issued_key()
    RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    stored bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
    low bigint := NEW.rule_year::bigint * 10000000;
BEGIN
    IF vesk_dbase.writes_as_owner(TG_RELID) THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.rule_year = OLD.rule_year
       AND stored = (to_jsonb(OLD) ->> TG_ARGV[0])::bigint THEN
        RETURN NEW;
    END IF;
    IF stored IS NULL OR stored <= low OR stored >= low + 10000000
       OR stored - low > academic.issued_key(TG_ARGV[1]::integer, TG_ARGV[2]::integer) THEN
        RAISE EXCEPTION '您沒有維護此資料的權限，資料未存檔!!' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END
$$;

-- The key issuer: returns the last of p_step new keys. Runs with its owner's
-- rights, so the counters need no grant; given a year, a counter left behind
-- the identifiers stored for that year moves past them instead of handing out
-- a used key. A sign-in role takes keys only of the three series, for a year
-- it may write, one at a time unless it writes every scope (a year copy). A
-- key never leaves its year's range: the call that would is refused and the
-- counter stays. Messages for the user are raised with the default SQLSTATE
-- (P0001), which the client shows as they stand.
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
    IF NOT pg_has_role(session_user, (SELECT c.relowner FROM pg_class c
                                       WHERE c.oid = 'academic.unique_key'::regclass), 'MEMBER')
       AND (p_rule_year IS NULL
            OR (p_series, p_kind) NOT IN ((700, 0), (710, 4), (710, 7))
            OR NOT vesk_dbase.may_write_year(p_rule_year)
            OR (p_step > 1 AND NOT vesk_dbase.writes_every_scope())) THEN
        RAISE EXCEPTION '您沒有維護此資料的權限，資料未存檔!!' USING ERRCODE = '42501';
    END IF;
    IF p_rule_year IS NOT NULL THEN
        IF p_rule_year < 1 OR p_rule_year > 213 THEN
            RAISE EXCEPTION '學年度 % 不在可編號的範圍內，資料未存檔!!', p_rule_year;
        END IF;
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
        IF coalesce(stored - low, 0) + p_step > 9999999
           OR academic.issued_key(p_series, p_kind)::bigint + p_step > 9999999 THEN
            RAISE EXCEPTION '學年度 % 的編號已用盡，資料未存檔；請洽系統管理者!!', p_rule_year;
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

-- Rows a sign-in role may lock or update: a program also where a scope it
-- writes uses the program, a subject also where a line it writes uses the
-- subject (its adds and changes lock them). Writes are then checked again by
-- the triggers, with their message.
CREATE OR REPLACE FUNCTION vesk_dbase.may_lock_program(p_rule_year integer, p_depyr_code text,
                                                       p_program integer)
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT vesk_dbase.may_write_scope(p_rule_year, p_depyr_code)
        OR EXISTS (SELECT 1 FROM vesk_dbase.rule_college_use u
                    WHERE u.rule_year = p_rule_year AND u.program_id = p_program
                      AND vesk_dbase.may_write_scope(u.rule_year, u.depyr_code))
$$;

CREATE OR REPLACE FUNCTION vesk_dbase.may_lock_subject(p_rule_year integer, p_depyr_code text,
                                                       p_sysno integer)
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT vesk_dbase.may_write_scope(p_rule_year, p_depyr_code)
        OR EXISTS (SELECT 1 FROM vesk_dbase.rule_program_relation r
                    WHERE r.rule_year = p_rule_year AND r.subject_sysno = p_sysno
                      AND vesk_dbase.may_write_scope(r.rule_year, r.depyr_code))
$$;

-- A member is locked through its group; one whose group is gone by anyone
-- active (the group deletion removes the group first).
CREATE OR REPLACE FUNCTION vesk_dbase.may_lock_member(p_group integer)
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN g.subject_selmas_id IS NULL THEN veskcc_db.signed_in_person() IS NOT NULL
                ELSE vesk_dbase.may_write_scope(g.rule_year, g.depyr_code) END
      FROM (SELECT 1) one
      LEFT JOIN vesk_dbase.rule_subject_selmas g ON g.subject_selmas_id = p_group
$$;

-- A login role follows its personnel row: LOGIN while the first row of the
-- account is active, NOLOGIN while it is not, and NOLOGIN when the last row is
-- removed (p_removed). A role without any row here is left as it is: login
-- roles belong to the whole server, and may serve another database. Only
-- members of cuili_user are touched, never a superuser.
CREATE OR REPLACE FUNCTION veskcc_db.sync_sign_in_login(p_u_id text, p_removed boolean DEFAULT false)
    RETURNS void
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    can_login boolean;
    status text;
    active boolean;
BEGIN
    SELECT r.rolcanlogin INTO can_login
      FROM pg_roles r
     WHERE r.rolname = p_u_id AND NOT r.rolsuper
       AND pg_has_role(r.oid, 'cuili_user', 'MEMBER')
       AND r.rolname <> 'cuili_user';
    IF NOT FOUND THEN
        RETURN;
    END IF;
    SELECT u.p_status INTO status
      FROM veskcc_db.user_data u WHERE u.u_id = p_u_id ORDER BY u.ident LIMIT 1;
    IF NOT FOUND AND NOT p_removed THEN
        RETURN;
    END IF;
    active := FOUND AND status IS DISTINCT FROM '0';
    IF active AND NOT can_login THEN
        EXECUTE format('ALTER ROLE %I LOGIN', p_u_id);
    ELSIF can_login AND NOT active THEN
        EXECUTE format('ALTER ROLE %I NOLOGIN', p_u_id);
    END IF;
END
$$;

REVOKE ALL ON FUNCTION veskcc_db.sync_sign_in_login(text, boolean) FROM PUBLIC;

CREATE OR REPLACE FUNCTION veskcc_db.sync_sign_in_logins()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM veskcc_db.sync_sign_in_login(OLD.u_id, true);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM veskcc_db.sync_sign_in_login(NEW.u_id);
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION veskcc_db.sync_sign_in_logins() FROM PUBLIC;

CREATE OR REPLACE TRIGGER tr_user_data_sign_in_login
    AFTER INSERT OR UPDATE OR DELETE ON veskcc_db.user_data
    FOR EACH ROW EXECUTE FUNCTION veskcc_db.sync_sign_in_logins();

-- Roles that exist already follow their rows from now on.
SELECT veskcc_db.sync_sign_in_login(r.rolname::text) FROM pg_roles r
 WHERE pg_has_role(r.oid, 'cuili_user', 'MEMBER');

-- Keys and references of the written rows.
CREATE OR REPLACE TRIGGER tr_rule_program_basic_keys
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_program_basic
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_issued_key('program_id', '710', '4');
CREATE OR REPLACE TRIGGER tr_rule_subject_keys
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_subject
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_issued_key('subject_sysno', '700', '0');
CREATE OR REPLACE TRIGGER tr_rule_subject_selmas_keys
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_subject_selmas
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_issued_key('subject_selmas_id', '710', '7');

CREATE OR REPLACE TRIGGER tr_rule_basic_definition_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_basic_definition
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();
CREATE OR REPLACE TRIGGER tr_rule_program_basic_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_program_basic
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();
CREATE OR REPLACE TRIGGER tr_rule_subject_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_subject
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();
CREATE OR REPLACE TRIGGER tr_rule_college_use_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_college_use
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();
CREATE OR REPLACE TRIGGER tr_rule_program_relation_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_program_relation
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();
CREATE OR REPLACE TRIGGER tr_rule_subject_previous_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_subject_previous
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();
CREATE OR REPLACE TRIGGER tr_rule_subject_selmas_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_subject_selmas
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();
CREATE OR REPLACE TRIGGER tr_rule_subject_seldet_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_subject_seldet
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();
CREATE OR REPLACE TRIGGER tr_rule_program_seldet_references
    BEFORE INSERT OR UPDATE ON vesk_dbase.rule_program_seldet
    FOR EACH ROW EXECUTE FUNCTION vesk_dbase.check_references();

-- Identity values and their sequences are the database's: sign-in roles add
-- and change every column but ident, and take no sequence value by hand.
REVOKE ALL ON ALL SEQUENCES IN SCHEMA vesk_dbase FROM cuili_user;
REVOKE INSERT, UPDATE ON
    vesk_dbase.rule_basic_definition, vesk_dbase.rule_program_basic,
    vesk_dbase.rule_college_use, vesk_dbase.rule_program_relation, vesk_dbase.rule_subject,
    vesk_dbase.rule_subject_previous, vesk_dbase.rule_subject_selmas,
    vesk_dbase.rule_subject_seldet, vesk_dbase.rule_program_seldet
    FROM cuili_user;
CREATE OR REPLACE FUNCTION vesk_dbase.grant_rule_columns()
    RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT c.table_name, string_agg(quote_ident(c.column_name), ', ') AS columns
               FROM information_schema.columns c
              WHERE c.table_schema = 'vesk_dbase' AND c.column_name <> 'ident'
                AND c.table_name IN ('rule_basic_definition', 'rule_program_basic',
                                     'rule_college_use', 'rule_program_relation', 'rule_subject',
                                     'rule_subject_previous', 'rule_subject_selmas',
                                     'rule_subject_seldet', 'rule_program_seldet')
              GROUP BY c.table_name LOOP
        EXECUTE format('GRANT INSERT (%s), UPDATE (%s) ON vesk_dbase.%I TO cuili_user',
                       t.columns, t.columns, t.table_name);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION vesk_dbase.grant_rule_columns() FROM PUBLIC;
SELECT vesk_dbase.grant_rule_columns();

-- Reading and locking by need.
ALTER TABLE vesk_dbase.rule_basic_definition ENABLE ROW LEVEL SECURITY;
ALTER TABLE vesk_dbase.rule_program_basic ENABLE ROW LEVEL SECURITY;
ALTER TABLE vesk_dbase.rule_college_use ENABLE ROW LEVEL SECURITY;
ALTER TABLE vesk_dbase.rule_program_relation ENABLE ROW LEVEL SECURITY;
ALTER TABLE vesk_dbase.rule_subject ENABLE ROW LEVEL SECURITY;
ALTER TABLE vesk_dbase.rule_subject_previous ENABLE ROW LEVEL SECURITY;
ALTER TABLE vesk_dbase.rule_subject_selmas ENABLE ROW LEVEL SECURITY;
ALTER TABLE vesk_dbase.rule_subject_seldet ENABLE ROW LEVEL SECURITY;
ALTER TABLE vesk_dbase.rule_program_seldet ENABLE ROW LEVEL SECURITY;
ALTER TABLE veskcc_db.user_data ENABLE ROW LEVEL SECURITY;
ALTER TABLE veskcc_db.prog_role ENABLE ROW LEVEL SECURITY;
ALTER TABLE veskcc_db.prog_role_member ENABLE ROW LEVEL SECURITY;
ALTER TABLE veskcc_db.prog_member_depyr ENABLE ROW LEVEL SECURITY;

CREATE POLICY p_read ON vesk_dbase.rule_basic_definition FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_basic_definition FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_basic_definition FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_write_scope(rule_year, depyr_code)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_basic_definition FOR DELETE TO cuili_user
    USING (true);

CREATE POLICY p_read ON vesk_dbase.rule_program_basic FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_program_basic FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_program_basic FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_lock_program(rule_year, depyr_code, program_id)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_program_basic FOR DELETE TO cuili_user
    USING (true);

CREATE POLICY p_read ON vesk_dbase.rule_college_use FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_college_use FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_college_use FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_write_scope(rule_year, depyr_code)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_college_use FOR DELETE TO cuili_user
    USING (true);

CREATE POLICY p_read ON vesk_dbase.rule_program_relation FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_program_relation FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_program_relation FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_write_scope(rule_year, depyr_code)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_program_relation FOR DELETE TO cuili_user
    USING (true);

CREATE POLICY p_read ON vesk_dbase.rule_subject FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_subject FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_subject FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_lock_subject(rule_year, depyr_code, subject_sysno)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_subject FOR DELETE TO cuili_user
    USING (true);

CREATE POLICY p_read ON vesk_dbase.rule_subject_previous FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_subject_previous FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_subject_previous FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_write_scope(rule_year, depyr_code)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_subject_previous FOR DELETE TO cuili_user
    USING (true);

CREATE POLICY p_read ON vesk_dbase.rule_subject_selmas FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_subject_selmas FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_subject_selmas FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_write_scope(rule_year, depyr_code)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_subject_selmas FOR DELETE TO cuili_user
    USING (true);

CREATE POLICY p_read ON vesk_dbase.rule_subject_seldet FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_subject_seldet FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_subject_seldet FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_lock_member(subject_selmas_id)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_subject_seldet FOR DELETE TO cuili_user
    USING (true);

CREATE POLICY p_read ON vesk_dbase.rule_program_seldet FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_add ON vesk_dbase.rule_program_seldet FOR INSERT TO cuili_user
    WITH CHECK (true);
CREATE POLICY p_change ON vesk_dbase.rule_program_seldet FOR UPDATE TO cuili_user
    USING (vesk_dbase.may_write_scope(rule_year, depyr_code)) WITH CHECK (true);
CREATE POLICY p_remove ON vesk_dbase.rule_program_seldet FOR DELETE TO cuili_user
    USING (true);

-- The client reads the signed-in person's own personnel row, role rows and
-- department assignments, and the names of the roles.
CREATE POLICY p_read ON veskcc_db.user_data FOR SELECT TO cuili_user
    USING (ident = (SELECT veskcc_db.signed_in_person()));
CREATE POLICY p_read ON veskcc_db.prog_role FOR SELECT TO cuili_user
    USING ((SELECT veskcc_db.signed_in_person()) IS NOT NULL);
CREATE POLICY p_read ON veskcc_db.prog_role_member FOR SELECT TO cuili_user
    USING (user_ident = (SELECT veskcc_db.signed_in_person()));
CREATE POLICY p_read ON veskcc_db.prog_member_depyr FOR SELECT TO cuili_user
    USING (member_ident IN (SELECT prm.ident FROM veskcc_db.prog_role_member prm
                             WHERE prm.user_ident = (SELECT veskcc_db.signed_in_person())));

-- The change history. The rule tables' triggers write it through functions
-- (vesk_dbase.record_<table>_history) that run with their owner's rights; sign-in
-- roles may only read it, and only the rows of scopes they may read: the
-- office every scope, everyone else the department-year codes assigned to
-- them in the row's year. Only the owner may change it, or switch the
-- triggers off.

-- Whether the role signed in is the office (last role row 課務組 or 程式設計員).
CREATE FUNCTION vesk_dbase.history_reads_every_scope()
    RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT coalesce((
        SELECT pr.role_name IN ('課務組', '程式設計員')
          FROM veskcc_db.prog_role pr
          JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident
         WHERE pr.ver_ident = 0 AND prm.user_ident = veskcc_db.signed_in_person()
         ORDER BY prm.ident DESC, pr.ident DESC
         LIMIT 1), false)
$$;

-- The scopes assigned to the role signed in, as the department tree lists them.
CREATE FUNCTION vesk_dbase.history_readable_scopes()
    RETURNS TABLE (rule_year integer, depyr_code text)
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT pmd.year, pmd.DEPYR_CODE
      FROM veskcc_db.prog_role pr
      JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident
      JOIN veskcc_db.prog_member_depyr pmd ON pmd.member_ident = prm.ident
     WHERE pr.ver_ident = 0 AND pr.role_name = '課務系統使用人員'
       AND prm.user_ident = veskcc_db.signed_in_person()
$$;

-- The columns that differ between a row's old and new values, each side as
-- a JSON object; NULL when nothing but the bookkeeping columns changed.
CREATE FUNCTION vesk_dbase.changed_columns(p_old jsonb, p_new jsonb,
                                          OUT old_values text, OUT new_values text)
    LANGUAGE sql IMMUTABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT (SELECT jsonb_object_agg(e.key, e.value)::text FROM jsonb_each(p_old) e
             WHERE e.key NOT IN ('ident', 'create_date', 'update_date')
               AND e.value IS DISTINCT FROM p_new -> e.key),
           (SELECT jsonb_object_agg(e.key, e.value)::text FROM jsonb_each(p_new) e
             WHERE e.key NOT IN ('ident', 'create_date', 'update_date')
               AND e.value IS DISTINCT FROM p_old -> e.key)
$$;

-- One history row per row that a statement added, changed or deleted, by
-- one function per table: statement triggers with transition tables, so a
-- year copy's INSERT … SELECT writes its history in one statement, with the
-- row's own columns for its scope and its values built as JSON text at once.
-- A changed row whose columns are all as they were (a save of the same
-- values) leaves none.
CREATE FUNCTION vesk_dbase.record_rule_basic_definition_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_basic_definition', n.ident, 'I', n.rule_year, n.dep_id, n.depyr_code,
               NULL, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('rule_year', n.rule_year, 'dep_id', n.dep_id,
                   'depyr_code', n.depyr_code, 'ep_must_credit', n.ep_must_credit,
                   'ep_sele_credit', n.ep_sele_credit,
                   'graduate_credit', n.graduate_credit, 'rule_memo', n.rule_memo)::text
          FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_basic_definition', o.ident, 'D', o.rule_year, o.dep_id, o.depyr_code,
               NULL, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('rule_year', o.rule_year, 'dep_id', o.dep_id,
                   'depyr_code', o.depyr_code, 'ep_must_credit', o.ep_must_credit,
                   'ep_sele_credit', o.ep_sele_credit,
                   'graduate_credit', o.graduate_credit, 'rule_memo', o.rule_memo)::text, NULL
          FROM old_rows o;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_basic_definition', n.ident, 'U', n.rule_year, n.dep_id, n.depyr_code,
               NULL, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_basic_definition_history() FROM PUBLIC;

CREATE FUNCTION vesk_dbase.record_rule_program_basic_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_basic', n.ident, 'I', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('rule_year', n.rule_year, 'dep_id', n.dep_id,
                   'depyr_code', n.depyr_code, 'program_id', n.program_id,
                   'program_seq', n.program_seq, 'program_name', n.program_name,
                   'program_must_sele', n.program_must_sele,
                   'program_note', n.program_note, 'program_credit', n.program_credit,
                   'general_id', n.general_id, 'program_type_id', n.program_type_id,
                   'program_memo', n.program_memo, 'unit_level', n.unit_level,
                   'copied_from', n.copied_from)::text
          FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_basic', o.ident, 'D', o.rule_year, o.dep_id, o.depyr_code,
               o.program_id, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('rule_year', o.rule_year, 'dep_id', o.dep_id,
                   'depyr_code', o.depyr_code, 'program_id', o.program_id,
                   'program_seq', o.program_seq, 'program_name', o.program_name,
                   'program_must_sele', o.program_must_sele,
                   'program_note', o.program_note, 'program_credit', o.program_credit,
                   'general_id', o.general_id, 'program_type_id', o.program_type_id,
                   'program_memo', o.program_memo, 'unit_level', o.unit_level,
                   'copied_from', o.copied_from)::text, NULL
          FROM old_rows o;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_basic', n.ident, 'U', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_program_basic_history() FROM PUBLIC;

CREATE FUNCTION vesk_dbase.record_rule_college_use_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_college_use', n.ident, 'I', n.rule_year, n.class_id, n.depyr_code,
               n.program_id, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('rule_year', n.rule_year, 'program_id', n.program_id,
                   'class_id', n.class_id, 'depyr_code', n.depyr_code,
                   'program_credit', n.program_credit)::text
          FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_college_use', o.ident, 'D', o.rule_year, o.class_id, o.depyr_code,
               o.program_id, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('rule_year', o.rule_year, 'program_id', o.program_id,
                   'class_id', o.class_id, 'depyr_code', o.depyr_code,
                   'program_credit', o.program_credit)::text, NULL
          FROM old_rows o;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_college_use', n.ident, 'U', n.rule_year, n.class_id, n.depyr_code,
               n.program_id, NULL, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_college_use_history() FROM PUBLIC;

CREATE FUNCTION vesk_dbase.record_rule_program_relation_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_relation', n.ident, 'I', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, n.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('rule_year', n.rule_year, 'dep_id', n.dep_id,
                   'depyr_code', n.depyr_code, 'program_id', n.program_id,
                   'subject_sysno', n.subject_sysno,
                   'subject_must_sele', n.subject_must_sele, 'subject_seq', n.subject_seq,
                   'subject_note', n.subject_note)::text
          FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_relation', o.ident, 'D', o.rule_year, o.dep_id, o.depyr_code,
               o.program_id, o.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('rule_year', o.rule_year, 'dep_id', o.dep_id,
                   'depyr_code', o.depyr_code, 'program_id', o.program_id,
                   'subject_sysno', o.subject_sysno,
                   'subject_must_sele', o.subject_must_sele, 'subject_seq', o.subject_seq,
                   'subject_note', o.subject_note)::text, NULL
          FROM old_rows o;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_relation', n.ident, 'U', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, n.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_program_relation_history() FROM PUBLIC;

CREATE FUNCTION vesk_dbase.record_rule_subject_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject', n.ident, 'I', n.rule_year, n.dep_id, n.depyr_code,
               NULL, n.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('subject_sysno', n.subject_sysno, 'rule_year', n.rule_year,
                   'dep_id', n.dep_id, 'depyr_code', n.depyr_code,
                   'subject_id', n.subject_id, 'subject_name', n.subject_name,
                   'subject_engname', n.subject_engname,
                   'subject_credit', n.subject_credit, 'subject_eptype', n.subject_eptype,
                   'copied_from', n.copied_from)::text
          FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject', o.ident, 'D', o.rule_year, o.dep_id, o.depyr_code,
               NULL, o.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('subject_sysno', o.subject_sysno, 'rule_year', o.rule_year,
                   'dep_id', o.dep_id, 'depyr_code', o.depyr_code,
                   'subject_id', o.subject_id, 'subject_name', o.subject_name,
                   'subject_engname', o.subject_engname,
                   'subject_credit', o.subject_credit, 'subject_eptype', o.subject_eptype,
                   'copied_from', o.copied_from)::text, NULL
          FROM old_rows o;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject', n.ident, 'U', n.rule_year, n.dep_id, n.depyr_code,
               NULL, n.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_subject_history() FROM PUBLIC;

CREATE FUNCTION vesk_dbase.record_rule_subject_previous_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_previous', n.ident, 'I', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, n.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('rule_year', n.rule_year, 'dep_id', n.dep_id,
                   'depyr_code', n.depyr_code, 'program_id', n.program_id,
                   'subject_sysno', n.subject_sysno, 'pre_type', n.pre_type,
                   'pre_subject_sysno', n.pre_subject_sysno)::text
          FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_previous', o.ident, 'D', o.rule_year, o.dep_id, o.depyr_code,
               o.program_id, o.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('rule_year', o.rule_year, 'dep_id', o.dep_id,
                   'depyr_code', o.depyr_code, 'program_id', o.program_id,
                   'subject_sysno', o.subject_sysno, 'pre_type', o.pre_type,
                   'pre_subject_sysno', o.pre_subject_sysno)::text, NULL
          FROM old_rows o;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_previous', n.ident, 'U', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, n.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_subject_previous_history() FROM PUBLIC;

CREATE FUNCTION vesk_dbase.record_rule_subject_selmas_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_selmas', n.ident, 'I', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, NULL, n.subject_selmas_id,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('subject_selmas_id', n.subject_selmas_id, 'rule_year', n.rule_year,
                   'dep_id', n.dep_id, 'depyr_code', n.depyr_code,
                   'program_id', n.program_id, 'subject_n', n.subject_n,
                   'subject_m', n.subject_m, 'least_credit', n.least_credit,
                   'copied_from', n.copied_from)::text
          FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_selmas', o.ident, 'D', o.rule_year, o.dep_id, o.depyr_code,
               o.program_id, NULL, o.subject_selmas_id,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('subject_selmas_id', o.subject_selmas_id, 'rule_year', o.rule_year,
                   'dep_id', o.dep_id, 'depyr_code', o.depyr_code,
                   'program_id', o.program_id, 'subject_n', o.subject_n,
                   'subject_m', o.subject_m, 'least_credit', o.least_credit,
                   'copied_from', o.copied_from)::text, NULL
          FROM old_rows o;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_selmas', n.ident, 'U', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, NULL, n.subject_selmas_id,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_subject_selmas_history() FROM PUBLIC;

CREATE FUNCTION vesk_dbase.record_rule_subject_seldet_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_seldet', n.ident, 'I', n.rule_year, coalesce(g.dep_id, gh.dep_id),
               coalesce(g.depyr_code, gh.depyr_code),
               coalesce(g.program_id, gh.program_id), n.subject_sysno, n.subject_selmas_id,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('subject_selmas_id', n.subject_selmas_id, 'rule_year', n.rule_year,
                   'subject_sysno', n.subject_sysno)::text
          FROM new_rows n
          -- A member takes its group's scope; a member removed after its
          -- group, the scope its group's deletion recorded.
          LEFT JOIN vesk_dbase.rule_subject_selmas g ON g.subject_selmas_id = n.subject_selmas_id
          LEFT JOIN LATERAL (
                SELECT h.dep_id, h.depyr_code, h.program_id FROM vesk_dbase.rule_history h
                 WHERE g.ident IS NULL AND h.table_name = 'rule_subject_selmas'
                   AND h.subject_selmas_id = n.subject_selmas_id
                 ORDER BY h.ident DESC LIMIT 1) gh ON true;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_seldet', o.ident, 'D', o.rule_year, coalesce(g.dep_id, gh.dep_id),
               coalesce(g.depyr_code, gh.depyr_code),
               coalesce(g.program_id, gh.program_id), o.subject_sysno, o.subject_selmas_id,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('subject_selmas_id', o.subject_selmas_id, 'rule_year', o.rule_year,
                   'subject_sysno', o.subject_sysno)::text, NULL
          FROM old_rows o
          -- A member takes its group's scope; a member removed after its
          -- group, the scope its group's deletion recorded.
          LEFT JOIN vesk_dbase.rule_subject_selmas g ON g.subject_selmas_id = o.subject_selmas_id
          LEFT JOIN LATERAL (
                SELECT h.dep_id, h.depyr_code, h.program_id FROM vesk_dbase.rule_history h
                 WHERE g.ident IS NULL AND h.table_name = 'rule_subject_selmas'
                   AND h.subject_selmas_id = o.subject_selmas_id
                 ORDER BY h.ident DESC LIMIT 1) gh ON true;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_subject_seldet', n.ident, 'U', n.rule_year, coalesce(g.dep_id, gh.dep_id),
               coalesce(g.depyr_code, gh.depyr_code),
               coalesce(g.program_id, gh.program_id), n.subject_sysno, n.subject_selmas_id,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
          -- A member takes its group's scope; a member removed after its
          -- group, the scope its group's deletion recorded.
          LEFT JOIN vesk_dbase.rule_subject_selmas g ON g.subject_selmas_id = n.subject_selmas_id
          LEFT JOIN LATERAL (
                SELECT h.dep_id, h.depyr_code, h.program_id FROM vesk_dbase.rule_history h
                 WHERE g.ident IS NULL AND h.table_name = 'rule_subject_selmas'
                   AND h.subject_selmas_id = n.subject_selmas_id
                 ORDER BY h.ident DESC LIMIT 1) gh ON true
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_subject_seldet_history() FROM PUBLIC;

CREATE FUNCTION vesk_dbase.record_rule_program_seldet_history()
    RETURNS trigger
    LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_seldet', n.ident, 'I', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, n.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NULL,
               json_build_object('rule_year', n.rule_year, 'dep_id', n.dep_id,
                   'depyr_code', n.depyr_code, 'program_id', n.program_id,
                   'subject_sysno', n.subject_sysno)::text
          FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_seldet', o.ident, 'D', o.rule_year, o.dep_id, o.depyr_code,
               o.program_id, o.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC',
               json_build_object('rule_year', o.rule_year, 'dep_id', o.dep_id,
                   'depyr_code', o.depyr_code, 'program_id', o.program_id,
                   'subject_sysno', o.subject_sysno)::text, NULL
          FROM old_rows o;
    ELSE
        INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id,
            depyr_code, program_id, subject_sysno, subject_selmas_id, account, changed_at,
            old_values, new_values)
        SELECT 'rule_program_seldet', n.ident, 'U', n.rule_year, n.dep_id, n.depyr_code,
               n.program_id, n.subject_sysno, NULL,
               session_user, CURRENT_TIMESTAMP AT TIME ZONE 'UTC', d.old_values, d.new_values
          FROM old_rows o
          JOIN new_rows n ON n.ident = o.ident
         CROSS JOIN LATERAL vesk_dbase.changed_columns(to_jsonb(o), to_jsonb(n)) d
         WHERE d.old_values IS NOT NULL;
    END IF;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION vesk_dbase.record_rule_program_seldet_history() FROM PUBLIC;

CREATE TRIGGER th_rule_basic_definition_insert
    AFTER INSERT ON vesk_dbase.rule_basic_definition
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_basic_definition_history();
CREATE TRIGGER th_rule_basic_definition_update
    AFTER UPDATE ON vesk_dbase.rule_basic_definition
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_basic_definition_history();
CREATE TRIGGER th_rule_basic_definition_delete
    AFTER DELETE ON vesk_dbase.rule_basic_definition
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_basic_definition_history();
CREATE TRIGGER th_rule_program_basic_insert
    AFTER INSERT ON vesk_dbase.rule_program_basic
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_basic_history();
CREATE TRIGGER th_rule_program_basic_update
    AFTER UPDATE ON vesk_dbase.rule_program_basic
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_basic_history();
CREATE TRIGGER th_rule_program_basic_delete
    AFTER DELETE ON vesk_dbase.rule_program_basic
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_basic_history();
CREATE TRIGGER th_rule_college_use_insert
    AFTER INSERT ON vesk_dbase.rule_college_use
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_college_use_history();
CREATE TRIGGER th_rule_college_use_update
    AFTER UPDATE ON vesk_dbase.rule_college_use
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_college_use_history();
CREATE TRIGGER th_rule_college_use_delete
    AFTER DELETE ON vesk_dbase.rule_college_use
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_college_use_history();
CREATE TRIGGER th_rule_program_relation_insert
    AFTER INSERT ON vesk_dbase.rule_program_relation
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_relation_history();
CREATE TRIGGER th_rule_program_relation_update
    AFTER UPDATE ON vesk_dbase.rule_program_relation
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_relation_history();
CREATE TRIGGER th_rule_program_relation_delete
    AFTER DELETE ON vesk_dbase.rule_program_relation
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_relation_history();
CREATE TRIGGER th_rule_subject_insert
    AFTER INSERT ON vesk_dbase.rule_subject
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_history();
CREATE TRIGGER th_rule_subject_update
    AFTER UPDATE ON vesk_dbase.rule_subject
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_history();
CREATE TRIGGER th_rule_subject_delete
    AFTER DELETE ON vesk_dbase.rule_subject
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_history();
CREATE TRIGGER th_rule_subject_previous_insert
    AFTER INSERT ON vesk_dbase.rule_subject_previous
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_previous_history();
CREATE TRIGGER th_rule_subject_previous_update
    AFTER UPDATE ON vesk_dbase.rule_subject_previous
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_previous_history();
CREATE TRIGGER th_rule_subject_previous_delete
    AFTER DELETE ON vesk_dbase.rule_subject_previous
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_previous_history();
CREATE TRIGGER th_rule_subject_selmas_insert
    AFTER INSERT ON vesk_dbase.rule_subject_selmas
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_selmas_history();
CREATE TRIGGER th_rule_subject_selmas_update
    AFTER UPDATE ON vesk_dbase.rule_subject_selmas
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_selmas_history();
CREATE TRIGGER th_rule_subject_selmas_delete
    AFTER DELETE ON vesk_dbase.rule_subject_selmas
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_selmas_history();
CREATE TRIGGER th_rule_subject_seldet_insert
    AFTER INSERT ON vesk_dbase.rule_subject_seldet
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_seldet_history();
CREATE TRIGGER th_rule_subject_seldet_update
    AFTER UPDATE ON vesk_dbase.rule_subject_seldet
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_seldet_history();
CREATE TRIGGER th_rule_subject_seldet_delete
    AFTER DELETE ON vesk_dbase.rule_subject_seldet
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_subject_seldet_history();
CREATE TRIGGER th_rule_program_seldet_insert
    AFTER INSERT ON vesk_dbase.rule_program_seldet
    REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_seldet_history();
CREATE TRIGGER th_rule_program_seldet_update
    AFTER UPDATE ON vesk_dbase.rule_program_seldet
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_seldet_history();
CREATE TRIGGER th_rule_program_seldet_delete
    AFTER DELETE ON vesk_dbase.rule_program_seldet
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vesk_dbase.record_rule_program_seldet_history();

ALTER TABLE vesk_dbase.rule_history ENABLE ROW LEVEL SECURITY;

-- The office's test is read once per statement (an init plan), the assigned
-- scopes once as a hashed list: reading a year of history stays one pass.
CREATE POLICY rule_history_read ON vesk_dbase.rule_history
    FOR SELECT TO cuili_user
    USING ((SELECT vesk_dbase.history_reads_every_scope())
           OR (rule_year, depyr_code) IN (SELECT s.rule_year, s.depyr_code
                                            FROM vesk_dbase.history_readable_scopes() s));

GRANT SELECT ON vesk_dbase.rule_history TO cuili_user;
-- Its key counter is the triggers' alone.
REVOKE ALL ON SEQUENCE vesk_dbase.rule_history_ident_seq FROM cuili_user;
