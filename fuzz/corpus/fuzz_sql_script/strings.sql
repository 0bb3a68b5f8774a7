INSERT INTO T VALUES ('a;b', 'it''s; fine', q'{it's; q}', Q'(x)', q'!y;!');
-- one; two
SELECT 1 FROM "A;B"; /* three;
four */ SELECT 2 FROM Y