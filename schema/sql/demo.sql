-- Demo data of a teacher-education centre, loaded after the schema.
-- Plain INSERTs that both engines accept; identity columns are left to the
-- database, dates to their defaults.
--
-- Sign-in accounts: curric (curriculum office, full rights), deptuser
-- (department user of 115EP01, 115EP02 and 114EP01), retired (has left).
-- Scopes: 115 / EP__ / 115EP01 is fully populated, 115 / EP__ / 115EP02 is
-- empty, 114 / EP__ / 114EP01 is small, 114 / ETH_ / 114ET01 waits to be
-- copied into 115; year 116 has units and no rules.

-- ---------------------------------------------------------------------------
-- Configuration
-- ---------------------------------------------------------------------------

-- The client version row (翠籬版本) is written with the schema, by the program.
INSERT INTO vesk_dbase.SUBJSELE_CONFIG (ITEM_NAME, ITEM_VALUE) VALUES
    ('學程課規規劃學年', '115'),
    ('學程課規規劃控制', 'ON');

-- ---------------------------------------------------------------------------
-- Organisation units
-- ---------------------------------------------------------------------------

INSERT INTO academic.tbZT_DEPYEAR_DTYPE (d_type, d_order) VALUES
    ('X', 1),
    ('Y', 2),
    ('C', 3),
    ('D', 4),
    ('B', 5),
    ('G', 6),
    ('M', 7),
    ('P', 8);

-- Year 115. The tree shows units of the codes EP__, ETH_, TH__, TC__, CBTH
-- and the types X, Y, C, D, B only; 電機資訊學院 (EECS), 資訊工程學系
-- (CS__), the master's in-service class (M) and the evening class (G) stay
-- out, and 數位學習增能學程 hangs under the hidden EECS college.
INSERT INTO academic.tbZT_DEPYEAR
    (depyr_id, year, dep_name, d_type, dep_level, aa_flag, dorder, parent, depyr_code, dep_code, location)
VALUES
    (1150001, 115, '國立澄峰大學', 'X', 1, 'N', 10, 0, '115CB00', 'CBTH', '澄峰校區'),
    (1150010, 115, '師資培育與就業輔導處', 'Y', 2, 'N', 10, 1150001, '115TH00', 'TH__', '澄峰校區'),
    (1150100, 115, '師資培育學院', 'C', 3, 'Y', 10, 1150010, '115TC00', 'TC__', '澄峰校區'),
    (1150110, 115, '教育學院', 'C', 3, 'Y', 20, 1150010, '115ET00', 'ETH_', '澄峰校區'),
    (1150120, 115, '教育學程中心', 'D', 3, 'Y', 30, 1150010, '115EP00', 'EP__', '澄峰校區'),
    (1150200, 115, '電機資訊學院', 'C', 3, 'Y', 20, 1150001, '115EE00', 'EECS', '澄峰校區'),
    (1151001, 115, '中等學校教育學程', 'B', 4, 'Y', 10, 1150120, '115EP01', 'EP__', '澄峰校區'),
    (1151002, 115, '國民小學教育學程', 'B', 4, 'Y', 20, 1150120, '115EP02', 'EP__', '澄峰校區'),
    (1151003, 115, '幼兒園教育學程', 'B', 4, 'Y', 30, 1150120, '115EP03', 'EP__', '澄峰校區'),
    (1151011, 115, '教育學系學士班', 'B', 4, 'Y', 10, 1150110, '115ET01', 'ETH_', '澄峰校區'),
    (1151012, 115, '教育學系碩士班', 'B', 4, 'Y', 20, 1150110, '115ET02', 'ETH_', '澄峰校區'),
    (1151013, 115, '教育學系碩士在職專班', 'M', 4, 'Y', 30, 1150110, '115ET03', 'ETH_', '市區分部'),
    (1151021, 115, '特殊教育學程', 'B', 4, 'Y', 10, 1150100, '115TC01', 'TC__', '澄峰校區'),
    (1151031, 115, '資訊工程學系', 'B', 4, 'Y', 10, 1150200, '115CS01', 'CS__', '澄峰校區'),
    (1151032, 115, '數位學習增能學程', 'B', 4, 'Y', 20, 1150200, '115TC02', 'TC__', '澄峰校區'),
    (1151101, 115, '中等學校教育學程夜間班', 'G', 5, 'Y', 10, 1151001, '115EP11', 'EP__', '市區分部');

-- Year 114, a smaller tree.
INSERT INTO academic.tbZT_DEPYEAR
    (depyr_id, year, dep_name, d_type, dep_level, aa_flag, dorder, parent, depyr_code, dep_code, location)
VALUES
    (1140001, 114, '國立澄峰大學', 'X', 1, 'N', 10, 0, '114CB00', 'CBTH', '澄峰校區'),
    (1140010, 114, '師資培育與就業輔導處', 'Y', 2, 'N', 10, 1140001, '114TH00', 'TH__', '澄峰校區'),
    (1140100, 114, '師資培育學院', 'C', 3, 'Y', 10, 1140010, '114TC00', 'TC__', '澄峰校區'),
    (1140110, 114, '教育學院', 'C', 3, 'Y', 20, 1140010, '114ET00', 'ETH_', '澄峰校區'),
    (1140120, 114, '教育學程中心', 'D', 3, 'Y', 30, 1140010, '114EP00', 'EP__', '澄峰校區'),
    (1141001, 114, '中等學校教育學程', 'B', 4, 'Y', 10, 1140120, '114EP01', 'EP__', '澄峰校區'),
    (1141002, 114, '國民小學教育學程', 'B', 4, 'Y', 20, 1140120, '114EP02', 'EP__', '澄峰校區'),
    (1141011, 114, '教育學系學士班', 'B', 4, 'Y', 10, 1140110, '114ET01', 'ETH_', '澄峰校區'),
    (1141021, 114, '特殊教育學程', 'B', 4, 'Y', 10, 1140100, '114TC01', 'TC__', '澄峰校區');

-- Year 116, opened ahead: its units exist, its rules are still to be copied.
INSERT INTO academic.tbZT_DEPYEAR
    (depyr_id, year, dep_name, d_type, dep_level, aa_flag, dorder, parent, depyr_code, dep_code, location)
VALUES
    (1160001, 116, '國立澄峰大學', 'X', 1, 'N', 10, 0, '116CB00', 'CBTH', '澄峰校區'),
    (1160010, 116, '師資培育與就業輔導處', 'Y', 2, 'N', 10, 1160001, '116TH00', 'TH__', '澄峰校區'),
    (1160100, 116, '師資培育學院', 'C', 3, 'Y', 10, 1160010, '116TC00', 'TC__', '澄峰校區'),
    (1160110, 116, '教育學院', 'C', 3, 'Y', 20, 1160010, '116ET00', 'ETH_', '澄峰校區'),
    (1160120, 116, '教育學程中心', 'D', 3, 'Y', 30, 1160010, '116EP00', 'EP__', '澄峰校區'),
    (1161001, 116, '中等學校教育學程', 'B', 4, 'Y', 10, 1160120, '116EP01', 'EP__', '澄峰校區'),
    (1161002, 116, '國民小學教育學程', 'B', 4, 'Y', 20, 1160120, '116EP02', 'EP__', '澄峰校區'),
    (1161011, 116, '教育學系學士班', 'B', 4, 'Y', 10, 1160110, '116ET01', 'ETH_', '澄峰校區'),
    (1161021, 116, '特殊教育學程', 'B', 4, 'Y', 10, 1160100, '116TC01', 'TC__', '澄峰校區');

INSERT INTO vesk_dbase.sub_class (class_id, short_name, college, dep_level) VALUES
    ('CBTH', '澄峰大學', '國立澄峰大學', 1),
    ('TH__', '師培處', '師資培育與就業輔導處', 2),
    ('TC__', '師培學院', '師資培育學院', 3),
    ('ETH_', '教育系', '教育學院', 4),
    ('EP__', '教育學程', '師資培育學院', 5),
    ('CS__', '資工系', '電機資訊學院', 6);

-- ---------------------------------------------------------------------------
-- Personnel, roles and department assignments
-- ---------------------------------------------------------------------------

INSERT INTO veskcc_db.user_data (ident, account, u_id, p_status, p_cname) VALUES
    (1001, 'T0387', 'curric', '1', '陳美玲'),
    (1002, 'T0521', 'deptuser', '1', '林志明'),
    (1003, 'T0112', 'retired', '0', '王大同');

-- Only rows with ver_ident 0 count; the last one is an older assignment set.
INSERT INTO veskcc_db.prog_role (ver_ident, role_name) VALUES (0, '課務組');
INSERT INTO veskcc_db.prog_role (ver_ident, role_name) VALUES (0, '課務系統使用人員');
INSERT INTO veskcc_db.prog_role (ver_ident, role_name) VALUES (0, '圖書館員');
INSERT INTO veskcc_db.prog_role (ver_ident, role_name) VALUES (1, '課務系統使用人員');

-- Member rows in the order the role query returns them.
INSERT INTO veskcc_db.prog_role_member (role_ident, user_ident)
    SELECT ident, 1001 FROM veskcc_db.prog_role
    WHERE ver_ident = 0 AND role_name = '課務組';
INSERT INTO veskcc_db.prog_role_member (role_ident, user_ident)
    SELECT ident, 1002 FROM veskcc_db.prog_role
    WHERE ver_ident = 0 AND role_name = '課務系統使用人員';
INSERT INTO veskcc_db.prog_role_member (role_ident, user_ident)
    SELECT ident, 1003 FROM veskcc_db.prog_role
    WHERE ver_ident = 0 AND role_name = '課務系統使用人員';
INSERT INTO veskcc_db.prog_role_member (role_ident, user_ident)
    SELECT ident, 1002 FROM veskcc_db.prog_role
    WHERE ver_ident = 1 AND role_name = '課務系統使用人員';

-- deptuser maintains 115EP01 and 115EP02 in 115 and 114EP01 in 114.
INSERT INTO veskcc_db.prog_member_depyr (member_ident, DEPYR_CODE, year)
    SELECT prm.ident, '115EP01', 115
    FROM veskcc_db.prog_role_member prm
    JOIN veskcc_db.prog_role pr ON pr.ident = prm.role_ident
    WHERE prm.user_ident = 1002 AND pr.ver_ident = 0 AND pr.role_name = '課務系統使用人員';
INSERT INTO veskcc_db.prog_member_depyr (member_ident, DEPYR_CODE, year)
    SELECT prm.ident, '115EP02', 115
    FROM veskcc_db.prog_role_member prm
    JOIN veskcc_db.prog_role pr ON pr.ident = prm.role_ident
    WHERE prm.user_ident = 1002 AND pr.ver_ident = 0 AND pr.role_name = '課務系統使用人員';
INSERT INTO veskcc_db.prog_member_depyr (member_ident, DEPYR_CODE, year)
    SELECT prm.ident, '114EP01', 114
    FROM veskcc_db.prog_role_member prm
    JOIN veskcc_db.prog_role pr ON pr.ident = prm.role_ident
    WHERE prm.user_ident = 1002 AND pr.ver_ident = 0 AND pr.role_name = '課務系統使用人員';

-- The older assignment set (ver_ident 1) gave deptuser 115ET01; it must not count.
INSERT INTO veskcc_db.prog_member_depyr (member_ident, DEPYR_CODE, year)
    SELECT prm.ident, '115ET01', 115
    FROM veskcc_db.prog_role_member prm
    JOIN veskcc_db.prog_role pr ON pr.ident = prm.role_ident
    WHERE prm.user_ident = 1002 AND pr.ver_ident = 1 AND pr.role_name = '課務系統使用人員';

INSERT INTO veskcc_db.prog_member_depyr (member_ident, DEPYR_CODE, year)
    SELECT prm.ident, '115EP03', 115
    FROM veskcc_db.prog_role_member prm
    JOIN veskcc_db.prog_role pr ON pr.ident = prm.role_ident
    WHERE prm.user_ident = 1003 AND pr.ver_ident = 0 AND pr.role_name = '課務系統使用人員';

-- ---------------------------------------------------------------------------
-- Rule 115 / EP__ / 115EP01 (中等學校教育學程)
-- ---------------------------------------------------------------------------

INSERT INTO vesk_dbase.rule_basic_definition
    (rule_year, dep_id, depyr_code, ep_must_credit, ep_sele_credit, graduate_credit, rule_memo)
VALUES
    (115, 'EP__', '115EP01', 28, 12, 40,
'1.本學程學生應修畢教育專業課程至少40學分，其中專業必修28學分、專業選修12學分，始得申請教育實習。
2.「教學實習」須修畢教育專業課程二分之一以上學分，並通過"教學演示"檢核後方得修習。
3.標註 * 者為先修科目，須先修畢始得修習；標註 # 者為背景科目，建議先行修習。
4.教材教法科目須與任教學科相符，跨科修習者需經學程委員會同意。
5.相關規定請參閱《師資生手冊》(Student Teacher''s Handbook)，或洽教育學程中心（分機2101）。');

INSERT INTO vesk_dbase.rule_program_basic
    (rule_year, dep_id, depyr_code, program_id, program_seq, program_name, program_must_sele, program_note, program_credit)
VALUES
    (115, 'EP__', '115EP01', 1150000001, 10, '教育基礎課程', '必', '應修8學分', 8),
    (115, 'EP__', '115EP01', 1150000002, 20, '教育基礎選修課程', '選', '科目3選2，至少修習4學分', 4),
    (115, 'EP__', '115EP01', 1150000003, 30, '教育方法課程', '必', '應修14學分', 14),
    (115, 'EP__', '115EP01', 1150000004, 40, '教材教法及教學實習課程', '選', '依任教學科選修', 8);

-- Subjects of 115. The last two belong to 教育學系 (ETH_) and are shared.
INSERT INTO vesk_dbase.rule_subject
    (subject_sysno, rule_year, dep_id, depyr_code, subject_id, subject_name, subject_engname, subject_credit, subject_eptype)
VALUES
    (1150000001, 115, 'EP__', '115EP01', 'EP1001', '教育概論', 'Introduction to Education', 2, '教育基礎課程'),
    (1150000002, 115, 'EP__', '115EP01', 'EP1002', '教育心理學', 'Educational Psychology', 2, '教育基礎課程'),
    (1150000003, 115, 'EP__', '115EP01', '', '教育社會學', 'Sociology of Education', 2, '教育基礎課程'),
    (1150000004, 115, 'EP__', '115EP01', '', '教育哲學', 'Philosophy of Education', 2, '教育基礎課程'),
    (1150000005, 115, 'EP__', '115EP01', '', '教育史', 'History of Education', 2, ''),
    (1150000006, 115, 'EP__', '115EP01', '', '比較教育', 'Comparative Education', 2, ''),
    (1150000007, 115, 'EP__', '115EP01', '', '教育人類學', 'Anthropology of Education', 2, ''),
    (1150000008, 115, 'EP__', '115EP01', 'EP2001', '教學原理', 'Principles of Teaching', 2, '教育方法課程'),
    (1150000009, 115, 'EP__', '115EP01', 'EP2002', '班級經營', 'Classroom Management', 2, '教育方法課程'),
    (1150000010, 115, 'EP__', '115EP01', '', '輔導原理與實務', 'Principles and Practice of Guidance', 2, '教育方法課程'),
    (1150000011, 115, 'EP__', '115EP01', '', '課程發展與設計', 'Curriculum Development and Design', 2, '教育方法課程'),
    (1150000012, 115, 'EP__', '115EP01', '', '教學媒體與運用', 'Instructional Media and Applications', 1.5, '教育方法課程'),
    (1150000013, 115, 'EP__', '115EP01', 'EP2005', '特殊教育導論', 'Introduction to Special Education', 3, '教育方法課程'),
    (1150000014, 115, 'EP__', '115EP01', 'EP3001', '國語文教材教法', 'Teaching Materials and Methods of Chinese', 2, '教材教法課程'),
    (1150000015, 115, 'EP__', '115EP01', '', '英語文教材教法', 'Teaching Materials and Methods of English', 2, '教材教法課程'),
    (1150000016, 115, 'EP__', '115EP01', '', '數學教材教法', 'Teaching Materials and Methods of Mathematics', 2, '教材教法課程'),
    (1150000017, 115, 'EP__', '115EP01', 'EP4001', '教學實習', 'Student Teaching Practicum', 2, '教學實習課程'),
    (1150000018, 115, 'EP__', '115EP01', '', '國文文法', 'Chinese Grammar', 3, '教學基本學科'),
    (1150000019, 115, 'EP__', '115EP01', '', '數學概論', 'Introduction to Mathematics', 2, '教學基本學科'),
    (1150000020, 115, 'ETH_', '115ET01', 'ETH2105', '教育測驗與評量', 'Educational Testing and Assessment', 3, '教育方法課程'),
    (1150000021, 115, 'ETH_', '115ET01', '', '教育研究法', 'Educational Research Methods', 3, '教育基礎課程');

INSERT INTO vesk_dbase.rule_program_relation
    (rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_must_sele, subject_seq, subject_note)
VALUES
    (115, 'EP__', '115EP01', 1150000001, 1150000001, '必', 10, ''),
    (115, 'EP__', '115EP01', 1150000001, 1150000002, '必', 20, ''),
    (115, 'EP__', '115EP01', 1150000001, 1150000003, '必', 30, '原名「教育社會學導論」'),
    (115, 'EP__', '115EP01', 1150000001, 1150000004, '必', 40, ''),
    (115, 'EP__', '115EP01', 1150000002, 1150000005, '選', 10, ''),
    (115, 'EP__', '115EP01', 1150000002, 1150000006, '選', 20, ''),
    (115, 'EP__', '115EP01', 1150000002, 1150000007, '選', 30, '隔年開課'),
    (115, 'EP__', '115EP01', 1150000002, 1150000021, '選', 40, '教育學系開設'),
    (115, 'EP__', '115EP01', 1150000003, 1150000008, '必', 10, ''),
    (115, 'EP__', '115EP01', 1150000003, 1150000009, '必', 20, ''),
    (115, 'EP__', '115EP01', 1150000003, 1150000010, '必', 30, ''),
    (115, 'EP__', '115EP01', 1150000003, 1150000011, '必', 40, ''),
    (115, 'EP__', '115EP01', 1150000003, 1150000012, '選', 50, '隔週上課'),
    (115, 'EP__', '115EP01', 1150000003, 1150000013, '必', 60, ''),
    (115, 'EP__', '115EP01', 1150000003, 1150000020, '必', 70, '與教育學系學士班合開'),
    (115, 'EP__', '115EP01', 1150000004, 1150000014, '選', 10, '任教國語文者修習'),
    (115, 'EP__', '115EP01', 1150000004, 1150000015, '選', 20, '任教英語文者修習'),
    (115, 'EP__', '115EP01', 1150000004, 1150000016, '選', 30, '任教數學者修習'),
    (115, 'EP__', '115EP01', 1150000004, 1150000017, '必', 40, '須修畢教材教法'),
    (115, 'EP__', '115EP01', 1150000004, 1150000018, '選', 50, ''),
    (115, 'EP__', '115EP01', 1150000004, 1150000019, '選', 60, '');

-- '*' prerequisite subject, '#' background subject.
INSERT INTO vesk_dbase.rule_subject_previous
    (rule_year, dep_id, depyr_code, program_id, subject_sysno, pre_type, pre_subject_sysno)
VALUES
    (115, 'EP__', '115EP01', 1150000003, 1150000008, '*', 1150000001),
    (115, 'EP__', '115EP01', 1150000003, 1150000010, '#', 1150000002),
    (115, 'EP__', '115EP01', 1150000003, 1150000020, '#', 1150000021),
    (115, 'EP__', '115EP01', 1150000004, 1150000014, '*', 1150000008),
    (115, 'EP__', '115EP01', 1150000004, 1150000016, '#', 1150000019),
    (115, 'EP__', '115EP01', 1150000004, 1150000017, '*', 1150000008),
    (115, 'EP__', '115EP01', 1150000004, 1150000017, '*', 1150000009),
    (115, 'EP__', '115EP01', 1150000004, 1150000017, '#', 1150000014);

-- 特殊教育學程 (TC__ / 115TC01) also uses 教育基礎課程.
INSERT INTO vesk_dbase.rule_college_use (rule_year, program_id, class_id, depyr_code, program_credit) VALUES
    (115, 1150000001, 'TC__', '115TC01', 8);

-- 教育史, 比較教育, 教育人類學: take 2 of the 3, at least 4 credits.
INSERT INTO vesk_dbase.rule_subject_selmas
    (subject_selmas_id, rule_year, dep_id, depyr_code, program_id, subject_n, subject_m, least_credit)
VALUES
    (1150000001, 115, 'EP__', '115EP01', 1150000002, 3, 2, 4);

INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, subject_sysno) VALUES
    (1150000001, 115, 1150000005),
    (1150000001, 115, 1150000006),
    (1150000001, 115, 1150000007);

-- ---------------------------------------------------------------------------
-- Rule 114 / EP__ / 114EP01 (中等學校教育學程), a small one
-- ---------------------------------------------------------------------------

INSERT INTO vesk_dbase.rule_basic_definition
    (rule_year, dep_id, depyr_code, ep_must_credit, ep_sele_credit, graduate_credit, rule_memo)
VALUES
    (114, 'EP__', '114EP01', 26, 14, 40,
'1.本學程學生應修畢教育專業課程至少40學分。
2.本課程規劃適用114學年度起入學之師資生。');

INSERT INTO vesk_dbase.rule_program_basic
    (rule_year, dep_id, depyr_code, program_id, program_seq, program_name, program_must_sele, program_note, program_credit)
VALUES
    (114, 'EP__', '114EP01', 1140000001, 10, '教育基礎課程', '必', '應修4學分', 4);

INSERT INTO vesk_dbase.rule_subject
    (subject_sysno, rule_year, dep_id, depyr_code, subject_id, subject_name, subject_engname, subject_credit, subject_eptype)
VALUES
    (1140000001, 114, 'EP__', '114EP01', 'EP1001', '教育概論', 'Introduction to Education', 2, '教育基礎課程'),
    (1140000002, 114, 'EP__', '114EP01', 'EP1002', '教育心理學', 'Educational Psychology', 2, '教育基礎課程');

INSERT INTO vesk_dbase.rule_program_relation
    (rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_must_sele, subject_seq, subject_note)
VALUES
    (114, 'EP__', '114EP01', 1140000001, 1140000001, '必', 10, ''),
    (114, 'EP__', '114EP01', 1140000001, 1140000002, '必', 20, '');

-- ---------------------------------------------------------------------------
-- Rule 114 / ETH_ / 114ET01 (教育學系學士班); 115ET01 has no rule yet
-- ---------------------------------------------------------------------------

INSERT INTO vesk_dbase.rule_basic_definition
    (rule_year, dep_id, depyr_code, ep_must_credit, ep_sele_credit, graduate_credit, rule_memo)
VALUES
    (114, 'ETH_', '114ET01', 6, 4, 10, '教育學系學士班修習教育學程者，依本規定辦理。');

INSERT INTO vesk_dbase.rule_program_basic
    (rule_year, dep_id, depyr_code, program_id, program_seq, program_name, program_must_sele, program_note, program_credit)
VALUES
    (114, 'ETH_', '114ET01', 1140000002, 10, '教育專業課程', '必', '應修6學分', 6),
    (114, 'ETH_', '114ET01', 1140000003, 20, '教育選修課程', '選', '科目3選2，至少修習4學分', 4);

INSERT INTO vesk_dbase.rule_subject
    (subject_sysno, rule_year, dep_id, depyr_code, subject_id, subject_name, subject_engname, subject_credit, subject_eptype)
VALUES
    (1140000003, 114, 'ETH_', '114ET01', 'ETH2101', '教育研究法', 'Educational Research Methods', 3, '教育基礎課程'),
    (1140000004, 114, 'ETH_', '114ET01', 'ETH2105', '教育測驗與評量', 'Educational Testing and Assessment', 3, '教育方法課程'),
    (1140000005, 114, 'ETH_', '114ET01', '', '教育統計學', 'Educational Statistics', 2, ''),
    (1140000006, 114, 'ETH_', '114ET01', '', '質性研究', 'Qualitative Research', 2, ''),
    (1140000007, 114, 'ETH_', '114ET01', '', '教育政策分析', 'Education Policy Analysis', 2, '');

INSERT INTO vesk_dbase.rule_program_relation
    (rule_year, dep_id, depyr_code, program_id, subject_sysno, subject_must_sele, subject_seq, subject_note)
VALUES
    (114, 'ETH_', '114ET01', 1140000002, 1140000003, '必', 10, ''),
    (114, 'ETH_', '114ET01', 1140000002, 1140000004, '必', 20, ''),
    (114, 'ETH_', '114ET01', 1140000003, 1140000005, '選', 10, ''),
    (114, 'ETH_', '114ET01', 1140000003, 1140000006, '選', 20, '隔年開課'),
    (114, 'ETH_', '114ET01', 1140000003, 1140000007, '選', 30, '');

INSERT INTO vesk_dbase.rule_subject_previous
    (rule_year, dep_id, depyr_code, program_id, subject_sysno, pre_type, pre_subject_sysno)
VALUES
    (114, 'ETH_', '114ET01', 1140000002, 1140000004, '*', 1140000003),
    (114, 'ETH_', '114ET01', 1140000003, 1140000006, '#', 1140000005);

-- ---------------------------------------------------------------------------
-- Key counters: the next keys lie above every key used above
-- ---------------------------------------------------------------------------

INSERT INTO academic.unique_key (key_series, key_kind, last_key) VALUES
    (700, 0, 100),
    (710, 4, 100),
    (710, 7, 100);
