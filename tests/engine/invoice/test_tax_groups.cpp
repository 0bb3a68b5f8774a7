// The table of tax groups against the authority's package of each layout: every group's members in
// the schema's order, each optional where the schema lets the group leave it out, no required
// member missing, the relief's reasons the group's motDesICMS lists; and the editor's fields, the
// proposals' and the refusals' facts read from it.
#include "engine/invoice/campos_icms.h"
#include "engine/invoice/item_field_rules.h"
#include "engine/invoice/tax_groups.h"

#include <QtTest>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

bool NoXsd(const xmlNode *n, const char *nome) {
    return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar *>(nome));
}

QString Atributo(const xmlNode *n, const char *nome) {
    xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(nome));
    const QString texto = v ? QString::fromUtf8(reinterpret_cast<const char *>(v)) : QString();
    xmlFree(v);
    return texto;
}

// A member of a group as the schema declares it.
struct MembroDoEsquema {
    QString nome;
    bool opcional;
    QStringList valores;  // the enumeration of its type declared in place
};

// The members of a group's content, in order; a member is optional where it, or a sequence or
// choice around it inside the group, may be left out, and every branch of a choice is.
void Membros(const xmlNode *particula, bool opcional, QList<MembroDoEsquema> &membros) {
    for (const xmlNode *c = particula->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const bool esta = opcional || Atributo(c, "minOccurs") == QLatin1String("0");
        if (NoXsd(c, "sequence")) {
            Membros(c, esta, membros);
        } else if (NoXsd(c, "choice")) {
            Membros(c, true, membros);
        } else if (NoXsd(c, "element")) {
            MembroDoEsquema m{Atributo(c, "name"), esta, {}};
            std::function<void(const xmlNode *)> valores = [&](const xmlNode *n) {
                for (const xmlNode *f = n->children; f; f = f->next) {
                    if (NoXsd(f, "enumeration")) m.valores << Atributo(f, "value");
                    valores(f);
                }
            };
            valores(c);
            membros << m;
        }
    }
}

// The first declaration of the element `nome` that has content of its own.
const xmlNode *Declaracao(const xmlNode *n, const QString &nome) {
    for (const xmlNode *c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (NoXsd(c, "element") && Atributo(c, "name") == nome) {
            for (const xmlNode *t = c->children; t; t = t->next) {
                if (NoXsd(t, "complexType")) return t;
            }
        }
        if (const xmlNode *achado = Declaracao(c, nome)) return achado;
    }
    return nullptr;
}

class Esquema {
public:
    explicit Esquema(Leiaute leiaute) {
        const QString arquivo = leiaute == Leiaute::V400 ? QStringLiteral("/PL_010_V1.30/leiauteNFe_v4.00.xsd")
                                                          : QStringLiteral("/PL_008i2/leiauteNFe_v3.10.xsd");
        doc_ = xmlReadFile(QByteArray(QVNFE_SCHEMAS_DIR + arquivo.toUtf8()).constData(), nullptr, XML_PARSE_NONET);
    }
    ~Esquema() { xmlFreeDoc(doc_); }
    Esquema(const Esquema &) = delete;
    Esquema &operator=(const Esquema &) = delete;

    bool lido() const { return doc_ != nullptr; }
    // The group's members; nothing where the layout declares no such group.
    std::optional<QList<MembroDoEsquema>> grupo(const QString &nome) const {
        const xmlNode *tipo = Declaracao(xmlDocGetRootElement(doc_), nome);
        if (!tipo) return std::nullopt;
        QList<MembroDoEsquema> membros;
        Membros(tipo, false, membros);
        return membros;
    }

private:
    xmlDocPtr doc_ = nullptr;
};

// The complexType declared by `nome` at the top of `doc` (a named type), or nullptr.
const xmlNode *TipoNomeado(xmlDocPtr doc, const QString &nome) {
    for (const xmlNode *c = xmlDocGetRootElement(doc)->children; c; c = c->next) {
        if (NoXsd(c, "complexType") && Atributo(c, "name") == nome) return c;
    }
    return nullptr;
}

// The element `nome` among the members of the content `particula` (through its sequences and
// choices, not into other elements).
const xmlNode *ElementoEm(const xmlNode *particula, const QString &nome) {
    for (const xmlNode *c = particula->children; c; c = c->next) {
        if (NoXsd(c, "element") && Atributo(c, "name") == nome) return c;
        if (NoXsd(c, "sequence") || NoXsd(c, "choice")) {
            if (const xmlNode *achado = ElementoEm(c, nome)) return achado;
        }
    }
    return nullptr;
}

// The groups of IBS and CBS: their types are in the package's DFeTiposBasicos_v1.00.xsd, the roots
// (imposto/IBSCBS, total/IBSCBSTot) declared in the layout with one of them.
class EsquemaIBSCBS {
public:
    EsquemaIBSCBS() {
        const QByteArray pasta = QByteArray(QVNFE_SCHEMAS_DIR) + "/PL_010_V1.30/";
        leiaute_ = xmlReadFile((pasta + "leiauteNFe_v4.00.xsd").constData(), nullptr, XML_PARSE_NONET);
        tipos_ = xmlReadFile((pasta + "DFeTiposBasicos_v1.00.xsd").constData(), nullptr, XML_PARSE_NONET);
    }
    ~EsquemaIBSCBS() {
        xmlFreeDoc(leiaute_);
        xmlFreeDoc(tipos_);
    }
    EsquemaIBSCBS(const EsquemaIBSCBS &) = delete;
    EsquemaIBSCBS &operator=(const EsquemaIBSCBS &) = delete;

    bool lido() const { return leiaute_ && tipos_; }
    // The members of the group at `caminho` ("IBSCBS/gIBSCBS/gIBSUF"); nothing where it is not there.
    std::optional<QList<MembroDoEsquema>> grupo(const QString &caminho) const {
        const QStringList passos = caminho.split(QLatin1Char('/'));
        const xmlNode *tipo = TipoDe(RaizDeclarada(xmlDocGetRootElement(leiaute_), passos.first()));
        for (const QString &passo : passos.mid(1)) {
            if (!tipo) return std::nullopt;
            tipo = TipoDe(ElementoEm(tipo, passo));
        }
        if (!tipo) return std::nullopt;
        QList<MembroDoEsquema> membros;
        Membros(tipo, false, membros);
        return membros;
    }

private:
    static const xmlNode *RaizDeclarada(const xmlNode *n, const QString &nome) {
        for (const xmlNode *c = n->children; c; c = c->next) {
            if (NoXsd(c, "element") && Atributo(c, "name") == nome && !Atributo(c, "type").isEmpty()) return c;
            if (c->type == XML_ELEMENT_NODE) {
                if (const xmlNode *achado = RaizDeclarada(c, nome)) return achado;
            }
        }
        return nullptr;
    }
    const xmlNode *TipoDe(const xmlNode *elemento) const {
        if (!elemento) return nullptr;
        const QString tipo = Atributo(elemento, "type");
        if (!tipo.isEmpty()) return TipoNomeado(tipos_, tipo);
        for (const xmlNode *t = elemento->children; t; t = t->next) {
            if (NoXsd(t, "complexType")) return t;
        }
        return nullptr;
    }
    xmlDocPtr leiaute_ = nullptr;
    xmlDocPtr tipos_ = nullptr;
};

}  // namespace

class TestTaxGroups : public QObject {
    Q_OBJECT

private slots:
    void membrosDoEsquema_data() {
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<bool>("v400");
        for (const GrupoImposto &g : GruposImposto()) {
            for (const bool v400 : {false, true}) {
                QTest::newRow(qPrintable(QLatin1String(g.nome) + (v400 ? " 4.00" : " 3.10")))
                    << QString::fromLatin1(g.nome) << v400;
            }
        }
    }
    void membrosDoEsquema() {
        QFETCH(QString, grupo);
        QFETCH(bool, v400);
        const Leiaute leiaute = v400 ? Leiaute::V400 : Leiaute::V310;
        const Esquema esquema(leiaute);
        QVERIFY(esquema.lido());
        const GrupoImposto *linha = GrupoDeNome(grupo);
        QVERIFY(linha);
        const std::optional<QList<MembroDoEsquema>> membros = esquema.grupo(grupo);
        QVERIFY2(membros, qPrintable(grupo + " is not in the layout"));

        // The table's members of the layout, in the schema's order, optional as the schema says.
        qsizetype proximo = 0;
        QStringList daTabela;
        for (const MembroGrupo &m : linha->membros) {
            if (!(m.leiautes & BitDoLeiaute(leiaute))) continue;
            const QString nome = QLatin1String(m.elemento);
            daTabela << nome;
            qsizetype onde = proximo;
            while (onde < membros->size() && membros->at(onde).nome != nome) ++onde;
            QVERIFY2(onde < membros->size(), qPrintable(nome + " is not in the group, or not in the schema's order"));
            QCOMPARE(bool(m.opcional & BitDoLeiaute(leiaute)), membros->at(onde).opcional);
            proximo = onde + 1;
        }
        // What the table leaves out of the group the group may do without; a member of another
        // layout is not in this one.
        for (const MembroDoEsquema &m : *membros) {
            if (!daTabela.contains(m.nome)) QVERIFY2(m.opcional, qPrintable(m.nome + " is required"));
        }
        for (const MembroGrupo &m : linha->membros) {
            if (m.leiautes & BitDoLeiaute(leiaute)) continue;
            const bool declarado = std::any_of(membros->begin(), membros->end(), [&](const MembroDoEsquema &e) {
                return e.nome == QLatin1String(m.elemento);
            });
            QVERIFY2(!declarado, m.elemento);
        }
        // The reasons of the relief the program offers are the layout's it issues in.
        if (v400) {
            for (const MembroDoEsquema &m : *membros) {
                if (m.nome == QLatin1String("motDesICMS")) QCOMPARE(linha->motivos, m.valores);
            }
        }
    }

    // The IBS and CBS groups of the item and of the totals against the package: each member in the
    // schema's order, an inner group where the schema has one, nothing required left out.
    void membrosIBSCBSDoEsquema_data() {
        QTest::addColumn<QString>("caminho");
        for (const QList<GrupoIBSCBS> *tabela : {&GruposIBSCBS(), &GruposIBSCBSTot()}) {
            for (const GrupoIBSCBS &g : *tabela) QTest::newRow(g.caminho) << QString::fromLatin1(g.caminho);
        }
    }
    void membrosIBSCBSDoEsquema() {
        QFETCH(QString, caminho);
        const EsquemaIBSCBS esquema;
        QVERIFY(esquema.lido());
        const GrupoIBSCBS *linha = GrupoIBSCBSDoCaminho(caminho);
        QVERIFY(linha);
        const std::optional<QList<MembroDoEsquema>> membros = esquema.grupo(caminho);
        QVERIFY2(membros, qPrintable(caminho + " is not in the package"));
        qsizetype proximo = 0;
        QStringList daTabela;
        for (const MembroIBSCBS &m : linha->membros) {
            const QString nome = QLatin1String(m.elemento);
            daTabela << nome;
            qsizetype onde = proximo;
            while (onde < membros->size() && membros->at(onde).nome != nome) ++onde;
            QVERIFY2(onde < membros->size(), qPrintable(nome + " is not in the group, or not in the schema's order"));
            // An inner group of the table is one in the schema, and has its own row.
            if (m.forma == FormaIBSCBS::Grupo) QVERIFY(GrupoIBSCBSDoCaminho(caminho + QLatin1Char('/') + nome));
            // A group the table writes only for some situations is one the schema may leave out.
            if (m.quando != QuandoIBSCBS::Sempre) QVERIFY2(membros->at(onde).opcional, qPrintable(nome));
            proximo = onde + 1;
        }
        for (const MembroDoEsquema &m : *membros) {
            if (!daTabela.contains(m.nome)) QVERIFY2(m.opcional, qPrintable(m.nome + " is required"));
        }
    }

    // Every situation is in one group of its tax, and every group has its situations.
    void situacoesUnicas() {
        QHash<QString, QString> donos;
        for (const GrupoImposto &g : GruposImposto()) {
            QVERIFY(g.tributo == Tributo::ICMSUFDest || !g.situacoes.isEmpty());
            // PIS and COFINS share their codes in groups of the same shape.
            const QString tributo = g.tributo == Tributo::COFINS ? QStringLiteral("PIS") : QString::number(int(g.tributo));
            for (const QString &s : g.situacoes) {
                const QString chave = tributo + QLatin1Char('/') + s;
                QVERIFY2(!donos.contains(chave) || g.tributo == Tributo::COFINS,
                         qPrintable(s + " in " + donos.value(chave) + " and " + g.nome));
                donos.insert(chave, QLatin1String(g.nome));
            }
        }
    }

    // The editor's fields of a situation are its group's members in the layout: the FCP and the
    // effective ICMS in 4.00 alone.
    void camposDoEditor_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("v400");
        QTest::addColumn<bool>("fcp");
        QTest::addColumn<QStringList>("daTabela");
        const QStringList efetivo{"pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"};
        QTest::newRow("60 in 4.00") << "60" << true << true << efetivo;
        QTest::newRow("60 in 3.10") << "60" << false << false << QStringList{};
        QTest::newRow("500 in 4.00") << "500" << true << true << efetivo;
        QTest::newRow("00 in 4.00") << "00" << true << true << QStringList{};
        QTest::newRow("00 in 3.10") << "00" << false << false << QStringList{};
        QTest::newRow("a code no group carries") << "99" << true << false << QStringList{};
    }
    void camposDoEditor() {
        QFETCH(QString, situacao);
        QFETCH(bool, v400);
        QFETCH(bool, fcp);
        QFETCH(QStringList, daTabela);
        const Leiaute leiaute = v400 ? Leiaute::V400 : Leiaute::V310;
        const QList<CampoICMS> campos = CamposDoICMS(situacao, leiaute);
        QCOMPARE(campos.contains(CampoICMS::AliquotaFCP) || campos.contains(CampoICMS::AliquotaFCPSTRetido), fcp);
        QStringList membros;
        for (const MembroGrupo &m : MembrosDoEditor(situacao, leiaute)) membros << QLatin1String(m.elemento);
        QCOMPARE(membros, daTabela);
    }

    // A member the table alone carries is refused as the designed fields are.
    void recusaDosMembrosDaTabela() {
        ItemPedido item;
        item.S_TRIB = QStringLiteral("60");
        item.CEST = QStringLiteral("0100100");  // an ST item needs its CEST: not what this case is about
        item.ALIQUOTA_ICMS_EFET = Decimal::fromInteger(101);
        item.BASE_ICMS_EFET = Decimal::fromInteger(-1);
        const QList<ColunaItemRecusada> recusados = CamposRecusadosDoItem(item, Leiaute::V400);
        QCOMPARE(recusados.size(), 2);
        QCOMPARE(recusados[0].coluna, &ItemPedido::BASE_ICMS_EFET);
        QCOMPARE(recusados[1].coluna, &ItemPedido::ALIQUOTA_ICMS_EFET);
    }

    // The codes a message lists, as the generation's refusals name them.
    void listaDeSituacoes() {
        QCOMPARE(ListaDeSituacoes(SituacoesDoTributo(Tributo::PIS), true),
                 QStringLiteral("01 a 09, 49 a 56, 60 a 67, 70 a 75, 98 e 99"));
        QCOMPARE(ListaDeSituacoes(SituacoesDoTributo(Tributo::ICMS, true), false),
                 QStringLiteral("101, 102, 103, 201, 202, 203, 300, 400, 500 e 900"));
        QCOMPARE(ListaDeSituacoes(GrupoDeNome(QStringLiteral("IPINT"))->situacoes, true), QStringLiteral("01 a 05 e 51 a 55"));
    }
};

QTEST_GUILESS_MAIN(TestTaxGroups)
#include "test_tax_groups.moc"
